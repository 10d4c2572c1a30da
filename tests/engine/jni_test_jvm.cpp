// JNI support under a real Java VM created in this process, calling a small test class: calls that
// work pass their ints through; every failure returns false, leaves no exception pending and is
// logged once per class and method.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/log.h"
#include "engine/jni/jni_support.h"

namespace {

// The slash-separated form that FindClass takes. The failure test also looks for it, followed by a
// dot and the method name, in the logged line.
constexpr const char* kProbe = "enginetest/JniProbe";

class JniUnderVM : public ::testing::Test {
  protected:
    // A process can create only one VM, so all tests share it.
    static void SetUpTestSuite() {
        // The suite's set-up runs again when tests are repeated in one process; vm_ is then still
        // set and a second creation would fail.
        if (vm_) return;
        // The options keep a bare pointer into this string, so it has to outlive the
        // JNI_CreateJavaVM call.
        std::string classPath = std::string("-Djava.class.path=") + JNI_PROBE_CLASSPATH;
        JavaVMOption options[] = {{classPath.data(), nullptr},
                                  {const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        JNIEnv* env = nullptr;
        // Creating the VM also attaches the calling thread, which is why env() has an environment
        // to give in SetUp.
        ASSERT_EQ(JNI_CreateJavaVM(&vm_, reinterpret_cast<void**>(&env), &args), JNI_OK);
    }

    void SetUp() override {
        ASSERT_NE(vm_, nullptr);
        eng::jni::setJavaVM(vm_);
        env_ = eng::jni::env();
        ASSERT_NE(env_, nullptr);
        previousSink_ = eng::setLogSink(
            [this](eng::LogLevel, const std::string& line) { logs_.push_back(line); });
    }
    void TearDown() override { eng::setLogSink(previousSink_); }

    // Reads the probe through plain JNI, not through the code under test. It must not be called
    // with an exception pending, and the local reference is deleted by hand because no return to
    // Java would free it.
    int probeField(const char* name) {
        jclass cls = env_->FindClass(kProbe);
        const int value = env_->GetStaticIntField(cls, env_->GetStaticFieldID(cls, name, "I"));
        env_->DeleteLocalRef(cls);
        return value;
    }

    static inline JavaVM* vm_ = nullptr;
    JNIEnv* env_ = nullptr;
    std::vector<std::string> logs_;
    eng::LogSink previousSink_;
};

TEST_F(JniUnderVM, FoundMethodsAreCalledWithTheirInts) {
    struct Case {
        const char* method;
        const char* signature;
        // The list only refers to its ints; they live as long as the cases array because each Case
        // is an aggregate initialized in place.
        std::initializer_list<int> args;
    };
    const Case cases[] = {
        {"none", "()V", {}},
        {"two", "(II)V", {3, -4}},
        {"four",
         "(IIII)V",
         {7, 8, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // The probe's static fields live as long as the shared VM, so the count is compared with
        // its value just before the call, not with zero.
        const int callsBefore = probeField("calls");
        EXPECT_TRUE(eng::jni::callStaticVoid(kProbe, c.method, c.signature, c.args));
        EXPECT_FALSE(env_->ExceptionCheck());
        EXPECT_EQ(probeField("calls"), callsBefore + 1);
        // Fields follow the order of the arguments: for {3, -4}, first must be 3 and second -4,
        // while third and fourth are not looked at.
        const char* fields[] = {"first", "second", "third", "fourth"};
        int i = 0;
        for (int arg : c.args) EXPECT_EQ(probeField(fields[i++]), arg);
    }
    EXPECT_TRUE(logs_.empty());
}

TEST_F(JniUnderVM, FailuresReturnFalseLeaveNoExceptionAndLogOncePerMethod) {
    struct Case {
        const char* classPath;
        const char* method;
        const char* signature;
        std::initializer_list<int> args;
    };
    const Case cases[] = {
        {"enginetest/Missing", "none", "()V", {}},
        {kProbe, "missing", "()V", {}},
        {kProbe, "notStatic", "()V", {}},
        {kProbe, "fails", "()V", {}},
        {kProbe, "two", "(I)V", {1}},         // the method exists with another signature
        {kProbe, "four", "(IIII)V", {1, 2}},  // fewer ints than the signature takes: never called
        {kProbe, "five", "(IIIII)V", {1, 2, 3, 4, 5}},
    };
    const int callsBefore = probeField("calls");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.classPath) + "." + c.method);
        logs_.clear();
        // The log is cleared before the three attempts and not between them, so a single line at
        // the end means that the second and third stayed quiet.
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_FALSE(eng::jni::callStaticVoid(c.classPath, c.method, c.signature, c.args));
            EXPECT_FALSE(env_->ExceptionCheck());
        }
        ASSERT_EQ(logs_.size(), 1u);
        EXPECT_NE(logs_[0].find(std::string(c.classPath) + "." + c.method), std::string::npos)
            << logs_[0];
    }
    // Taken over all cases together: a rejected call, such as "four" with two ints, must not have
    // reached a counting method.
    EXPECT_EQ(probeField("calls"), callsBefore);
}

TEST_F(JniUnderVM, AnExceptionAlreadyPendingIsLeftToTheCaller) {
    jclass error = env_->FindClass("java/lang/IllegalStateException");
    env_->ThrowNew(error, "the caller's own");
    EXPECT_FALSE(eng::jni::callStaticVoid(kProbe, "none", "()V"));
    EXPECT_TRUE(env_->ExceptionCheck());
    env_->ExceptionClear();
    env_->DeleteLocalRef(error);
    // The same call works once the exception is cleared, so the pending exception alone made it
    // fail above.
    EXPECT_TRUE(eng::jni::callStaticVoid(kProbe, "none", "()V"));
}

TEST_F(JniUnderVM, AThreadNotAttachedHasNoEnvironment) {
    // Both start with the opposite of what is expected, so the checks cannot pass unless the
    // thread assigned them; join() makes the reads below well ordered.
    bool called = true;
    JNIEnv* threadEnv = env_;
    std::thread([&] {
        threadEnv = eng::jni::env();
        called = eng::jni::callStaticVoid(kProbe, "none", "()V");
    }).join();
    EXPECT_EQ(threadEnv, nullptr);
    EXPECT_FALSE(called);
}

}  // namespace
