// JNI support without a Java VM, as in every headless desktop run: calls fail quietly.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/jni/jni_support.h"

TEST(JniWithoutVM, CallsReturnFalseWithoutALogLine) {
    std::vector<std::string> logs;
    const auto previous =
        eng::setLogSink([&](eng::LogLevel, const std::string& line) { logs.push_back(line); });
    eng::jni::setJavaVM(nullptr);
    EXPECT_EQ(eng::jni::javaVM(), nullptr);
    EXPECT_EQ(eng::jni::env(), nullptr);
    EXPECT_FALSE(
        eng::jni::callStaticVoid("com/tovimeko/talvorinda/Talvorinda", "fullScreenJNI", "()V"));
    EXPECT_FALSE(eng::jni::callStaticVoid("com/tovimeko/talvorinda/Talvorinda", "openUrlJNI",
                                          "(II)V", {1, 3}));
    eng::setLogSink(previous);
    EXPECT_TRUE(logs.empty());
}
