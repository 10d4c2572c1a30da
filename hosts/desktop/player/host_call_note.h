// What a phone's activity would do for a host call that the desktop cannot make: the library calls
// its host through JNI, and the desktop has no Java classes, so the call finds nothing. The window
// player shows this note instead, so that a button that opens a link does something visible.
// It only words the note; it opens nothing itself (there is no store or browser to hand it to).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace talvorinda::player {

// The note for one `host.call` event of the event log, or "" when there is nothing to show (a host
// method was found and did its part, or the call changes nothing a reader would see).
std::string hostCallNote(const nlohmann::json& event);

}  // namespace talvorinda::player
