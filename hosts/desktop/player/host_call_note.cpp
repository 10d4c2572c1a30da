#include "hosts/desktop/player/host_call_note.h"

#include <iterator>

namespace talvorinda::player {

namespace {

// Who sends each link code, by code; which address it opens is the phone's activity's choice.
constexpr const char* kLinkSenders[] = {
    "the title's config button", "the closing page's rate picture", "the closing page's maker logo",
    "the title's corner picture"};

std::string linkSender(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(kLinkSenders))) return "an unknown sender";
    return kLinkSenders[code];
}

}  // namespace

std::string hostCallNote(const nlohmann::json& event) {
    if (event.value("kind", "") != "host.call" || event.value("found", false)) return "";
    const std::string method = event.value("method", "");
    if (method == "displayInterstitialCloseJNI")
        return "on a phone: the interstitial, before the title screen";
    if (method != "openUrlJNI") return "";  // full screen: the desktop has F11 for that
    const nlohmann::json args = event.value("args", nlohmann::json::array());
    if (args.size() != 2 || !args[0].is_number_integer() || !args[1].is_number_integer()) return "";
    const int language = args[0].get<int>(), code = args[1].get<int>();
    return "on a phone: open link " + std::to_string(code) + " (" + linkSender(code) + "), in " +
           (language == 1 ? "Spanish" : "English");
}

}  // namespace talvorinda::player
