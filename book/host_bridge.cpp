#include "book/host_bridge.h"

#include <string>

#include "engine/core/event_log.h"
#include "engine/core/unseen_build.h"
#include "engine/jni/jni_support.h"

namespace {

void callHost(const char* method, const char* signature, std::initializer_list<int> args) {
    if (eng::UnseenBuild::active()) return;
    bool found = eng::jni::callStaticVoid(talvorinda::kHostActivityClass, method, signature, args);
    eng::EventLog::instance().record("host.call", [&] {
        return nlohmann::json{
            {"method", method}, {"args", std::vector<int>(args)}, {"found", found}};
    });
}

}  // namespace

extern "C" {

void fullScreenJNI() { callHost("fullScreenJNI", "()V", {}); }

void openUrlJNI(int language, int linkCode) {
    callHost("openUrlJNI", "(II)V", {language, linkCode});
}

void displayInterstitialCloseJNI() { callHost("displayInterstitialCloseJNI", "()V", {}); }
}
