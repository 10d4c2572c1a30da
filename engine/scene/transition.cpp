/*
 * Maps a transition kind to fixed text; non-PageTurn kinds give "crossFade".
 */
#include "engine/scene/transition.h"

namespace eng {

const char* transitionName(TransitionKind kind) {
    return kind == TransitionKind::PageTurn ? "pageTurn" : "crossFade";
}

}  // namespace eng
