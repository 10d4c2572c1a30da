#include "engine/jni/jni_support.h"

#include <cstring>
#include <set>
#include <string>

#include "engine/core/log.h"

namespace eng::jni {

namespace {

constexpr std::size_t kMaxArgs = 4;

JavaVM*& storedVM() {
    static JavaVM* vm = nullptr;
    return vm;
}

// A host method that is missing stays missing; one line per class and method is enough.
void logOnce(const char* classPath, const char* method, const std::string& problem) {
    static std::set<std::string> reported;
    const std::string what = std::string(classPath) + "." + method;
    if (!reported.insert(what).second) return;
    logWarning("host call " + what + ": " + problem);
}

bool signatureMatches(const char* signature, std::size_t argCount) {
    const std::string expected = "(" + std::string(argCount, 'I') + ")V";
    return std::strcmp(signature, expected.c_str()) == 0;
}

// Clears an exception the previous JNI call left behind; true when there was one.
bool clearException(JNIEnv* e) {
    if (!e->ExceptionCheck()) return false;
    e->ExceptionClear();
    return true;
}

}  // namespace

void setJavaVM(JavaVM* vm) { storedVM() = vm; }

JavaVM* javaVM() { return storedVM(); }

JNIEnv* env() {
    JavaVM* vm = storedVM();
    if (!vm) return nullptr;
    void* e = nullptr;
    if (vm->GetEnv(&e, JNI_VERSION_1_4) != JNI_OK) return nullptr;
    return static_cast<JNIEnv*>(e);
}

bool callStaticVoid(const char* classPath, const char* method, const char* signature,
                    std::initializer_list<int> args) {
    if (!storedVM()) return false;  // headless runs have no VM; that is normal, not a fault
    if (args.size() > kMaxArgs || !signatureMatches(signature, args.size())) {
        logOnce(classPath, method,
                std::string("signature ") + signature + " does not match " +
                    std::to_string(args.size()) + " int argument(s)");
        return false;
    }
    JNIEnv* e = env();
    if (!e) {
        logOnce(classPath, method, "this thread is not attached to the Java VM");
        return false;
    }
    // JNI calls are not allowed with an exception pending, and that exception is the caller's to
    // handle.
    if (e->ExceptionCheck()) {
        logOnce(classPath, method, "a Java exception is already pending; not called");
        return false;
    }

    jclass cls = e->FindClass(classPath);
    if (clearException(e) || !cls) {
        if (cls) e->DeleteLocalRef(cls);
        logOnce(classPath, method, "class not found");
        return false;
    }
    jmethodID id = e->GetStaticMethodID(cls, method, signature);
    if (clearException(e) || !id) {
        e->DeleteLocalRef(cls);
        logOnce(classPath, method, std::string("static method ") + signature + " not found");
        return false;
    }
    jvalue values[kMaxArgs] = {};
    std::size_t i = 0;
    for (int arg : args) values[i++].i = static_cast<jint>(arg);
    e->CallStaticVoidMethodA(cls, id, values);
    const bool threw = clearException(e);
    e->DeleteLocalRef(cls);
    if (threw) {
        logOnce(classPath, method, "the method threw an exception");
        return false;
    }
    return true;
}

}  // namespace eng::jni
