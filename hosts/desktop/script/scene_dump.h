// The running screen as one JSON object: which screen, the clock, the window, the flags, the
// transition, the music, and the node tree in drawing order with each node's geometry.
#pragma once

#include <nlohmann/json.hpp>

namespace eng {
class Node;
}

namespace talvorinda::runner {

nlohmann::json dumpScreen();
// One node and its subtree; `z` is its z-order in its parent.
nlohmann::json dumpNode(const eng::Node& node);

}  // namespace talvorinda::runner
