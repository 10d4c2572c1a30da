// The engine's side of JNI: it keeps the Java VM that the host hands over when it loads the
// library, and calls static void methods of the host by class path, name and signature. A call that
// cannot be made (no VM, class or method missing, method throws) returns false and leaves no Java
// exception pending; the first failure of each class and method is logged once.
#pragma once

#include <jni.h>

#include <initializer_list>

namespace eng::jni {

void setJavaVM(JavaVM* vm);  // from JNI_OnLoad
JavaVM* javaVM();
// The calling thread's environment, or nullptr when no VM is set or the thread is not attached.
JNIEnv* env();

// Calls a static void method whose parameters are all int ("()V", "(II)V", at most four ints).
// Returns whether the method was found and returned without throwing. A signature that does not
// match the arguments is refused rather than called, since the VM cannot check it.
bool callStaticVoid(const char* classPath, const char* method, const char* signature,
                    std::initializer_list<int> args = {});

}  // namespace eng::jni
