/*
 * Sends each exported call through one gate that drops it during an unseen build, passes it to the
 * page or the Java activity, and records the outcome. The platform is chosen at compile time, and
 * both routes report whether a host method was found.
 */
#include "book/host_bridge.h"

#include <string>

#include "engine/core/event_log.h"
#include "engine/core/unseen_build.h"
#include "engine/jni/jni_support.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

// A browser page has no Java activity: the page's Module.onHostCall(name, language, linkCode)
// answers instead. 1 when the page has one (it may still throw: logged, the book goes on).
EM_JS(int, callPageHost, (const char* method, int language, int linkCode), {
    if (typeof Module.onHostCall != "function") return 0;
    try {
        Module.onHostCall(UTF8ToString(method), language, linkCode);
    } catch (e) {
        console.error("talvorinda: Module.onHostCall(" + UTF8ToString(method) + ") threw: " + e);
    }
    return 1;
});
#endif

namespace {

bool reachHost(const char* method, const char* signature, std::initializer_list<int> args) {
#ifdef __EMSCRIPTEN__
    (void)signature;
    const int* a = args.begin();
    // The page's function takes exactly two integers, so an absent one goes as -1: fullScreenJNI
    // sends -1, -1.
    return callPageHost(method, args.size() > 0 ? a[0] : -1, args.size() > 1 ? a[1] : -1) != 0;
#else
    return eng::jni::callStaticVoid(talvorinda::kHostActivityClass, method, signature, args);
#endif
}

void callHost(const char* method, const char* signature, std::initializer_list<int> args) {
    if (eng::UnseenBuild::active()) return;
    bool found = reachHost(method, signature, args);
    // Recorded after the call, because `found` is known only then.
    eng::EventLog::instance().record("host.call", [&] {
        return nlohmann::json{
            {"method", method}, {"args", std::vector<int>(args)}, {"found", found}};
    });
}

}  // namespace

extern "C" {

void fullScreenJNI() { callHost("fullScreenJNI", "()V", {}); }

void openUrlJNI(int language, int linkCode) {
    // The JNI signature must match the list: two ints, returning void.
    callHost("openUrlJNI", "(II)V", {language, linkCode});
}

void displayInterstitialCloseJNI() { callHost("displayInterstitialCloseJNI", "()V", {}); }
}
