// A running scene change: the outgoing scene gives way to the incoming one over `duration`
// seconds, as a page turn (forwards from the right edge, or backwards) or a cross-fade. The
// renderer draws it from `progress()`; the director swaps the scenes when it ends.
#pragma once

#include "engine/core/ref.h"
#include "engine/scene/layer.h"

namespace eng {

enum class TransitionKind { PageTurn, CrossFade };

struct TransitionRequest {
    TransitionKind kind = TransitionKind::PageTurn;
    double duration = 1;
    bool backwards = false;

    static TransitionRequest pageTurn(double duration, bool backwards) {
        return {TransitionKind::PageTurn, duration, backwards};
    }
    static TransitionRequest crossFade(double duration) {
        return {TransitionKind::CrossFade, duration, false};
    }
};

struct Transition {
    TransitionRequest request;
    RefPtr<Scene> outgoing;
    RefPtr<Scene> incoming;
    double elapsed = 0;
    // 0 at the start, 1 at the end.
    double progress() const {
        return request.duration <= 0 ? 1.0 : std::min(1.0, elapsed / request.duration);
    }
};

const char* transitionName(TransitionKind kind);

}  // namespace eng
