// The three services of the host activity, reached through JNI on the calling (GL) thread. A call
// that finds no host method does nothing; every call is recorded in the event log as host.call.
// While a screen is built unseen (eng::UnseenBuild) a call does nothing at all.
#pragma once

// Exported from the library, as the host's contract names them.
extern "C" {
#pragma GCC visibility push(default)
void fullScreenJNI();
void openUrlJNI(int language, int linkCode);
void displayInterstitialCloseJNI();
#pragma GCC visibility pop
}

namespace talvorinda {
// The host class whose static methods the bridge calls.
inline constexpr const char* kHostActivityClass = "com/tovimeko/talvorinda/Talvorinda";

// Link codes of openUrlJNI, by sender.
enum LinkCode : int {
    kLinkConfig = 0,       // title screen's config button
    kLinkRate = 1,         // closing page's rate picture
    kLinkMakerLogo = 2,    // closing page's maker logo
    kLinkKidsPicture = 3,  // title screen's corner picture
};
}  // namespace talvorinda
