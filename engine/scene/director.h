// The director runs the show: it holds the window size and the running scene, advances time
// (actions, emitters, transitions) one frame at a time, routes touches, and asks the renderer to
// draw. It is driven by a clock: the real frame time in players, fixed 1/60 s steps headless.
//
// Scene changes: `runWithScene` for the first scene, `replaceScene` now or through a transition.
// The incoming scene enters (its actions start) when the transition starts; the outgoing one is
// released when it ends. From the moment a replacement is asked for until its transition ends, no
// touch reaches any scene.
//
// Pictures follow the screens: once a screen has been released (its transition ended, or it was
// replaced at once), the director has the screens one step away built unseen, one a frame from the
// next frame on (so no frame of a turn, nor any one frame after it, pays for all of them), and
// then hands their pictures to the texture cache, which decodes them ahead and lets go of what
// nothing uses.
//
// The first run of any code costs: a phone pages the library's code in from its package, a browser
// compiles each function of the module at its first call. So that the reader's first turn is not
// the first entry, update and drawing of a page, the first screen one step away is rehearsed once
// a process: when the first look ahead is done and the renderer has nothing else to make ready, it
// is built again unseen, entered, drawn offscreen as a turn draws its incoming page, advanced a
// frame, drawn again and let go, all with no sound, host call or event (as any unseen build). A
// change that starts first drops it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/scene/application.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/transition.h"

namespace eng {

// What draws frames; the GL renderer implements it. Headless runs may have none.
// After the drawing surface is re-created (the GL context was lost), the host's entry calls the
// reload hooks in this order: invalidateState, reloadShaders, reinitPrimitives, reloadTextures,
// then posts "event_come_to_foreground", then restoreDefaults.
class FrameRenderer {
  public:
    virtual ~FrameRenderer() = default;
    virtual void renderFrame(Scene* running, const Transition* transition) = 0;
    virtual void invalidateState() {}
    virtual void reloadShaders() {}
    virtual void reinitPrimitives() {}
    virtual void reloadTextures() {}
    virtual void restoreDefaults() {}
    // The rehearsal's drawing (see above): whether nothing else is left to make ready for
    // `shown`, then `scene` drawn where no one sees it (called again: what changed), then that
    // drawing forgotten.
    virtual bool readyForUnseen(const Scene* /*shown*/) const { return false; }
    virtual void drawUnseen(const Scene& /*scene*/) {}
    virtual void forgetUnseen() {}
};

class Director {
  public:
    static Director& instance();

    // The book's window size in points: set once, at the first surface, and kept for the life of
    // the process (a new surface shows it scaled to fit).
    Size winSize() const { return winSize_; }
    void setWinSize(Size size) { winSize_ = size; }
    bool hasView() const { return viewAttached_; }
    // The host's surface is attached: the book is running.
    void attachView() { viewAttached_ = true; }
    // The pace of frames while something moves.
    double animationInterval() const { return animationInterval_; }
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void replaceScene(Scene* scene, const TransitionRequest& transition);
    Scene* runningScene() const { return running_.get(); }
    const Transition* transition() const { return transition_ ? &*transition_ : nullptr; }
    // A change to a screen whose files may still be on their way (see engine/core/asset_arrivals):
    // `build` first runs unseen, to learn which files the screen asks for; while any of them is on
    // its way the change waits (no touch reaches a scene, the one shown goes on) and is made, built
    // anew, in the first frame after they have come. With every file here it is
    // replaceScene(build(), transition) at once.
    void replaceSceneWhenReady(std::function<Scene*()> build, const TransitionRequest& transition);
    bool isWaitingForAssets() const { return waiting_.has_value(); }
    // True from a replacement request (or one waiting for files) until its transition has ended.
    bool isChangingScene() const {
        return pending_.has_value() || transition_.has_value() || waiting_.has_value();
    }

    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // One frame: advance by dt (when animating), then draw, then drain the autorelease pool.
    void mainLoop(double dt);
    long long frameCount() const { return frames_; }
    double time() const { return time_; }
    // Whether the last frame changed anything drawn: a node's drawn state (see Node), a scene
    // change or a transition's progress. An action that changes nothing makes no change.
    bool lastFrameChanged() const { return lastFrameChanged_; }
    void markChanged() { changed_ = true; }
    // Seconds until the picture next changes by itself: 0 while something moves or a change waits
    // to be drawn, the soonest that an action or a self-updating node reports otherwise, kNoChange
    // when nothing will change until a touch (or while the loop is stopped).
    double secondsUntilChange() const;

    // Not owned; the host keeps it alive while it is set.
    void setRenderer(FrameRenderer* renderer) { renderer_ = renderer; }
    FrameRenderer* renderer() const { return renderer_; }
    // Whether mainLoop draws each frame (players) or leaves drawing to explicit calls (headless
    // runs draw only when a screenshot is asked for).
    void setDrawsEveryFrame(bool on) { drawsEveryFrame_ = on; }
    // Draws the current frame now, if there is a renderer.
    void drawFrame();

    // Touches in window points, origin lower left.
    void touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void touchCancelled(const Touch& touch);

    // The builds, unseen and never entered, of the screens one step away from `shown` (each must
    // have no effect beyond making nodes, and gives the screen it made); null: no looking ahead.
    using UnseenBuilds = std::vector<std::function<Scene*()>>;
    void setNeighbourBuilder(std::function<UnseenBuilds(const Scene& shown)> builds) {
        neighbourBuilder_ = std::move(builds);
    }
    // Whether screens one step away are still to be built unseen (one each coming frame).
    bool isLookingAhead() const { return lookingAhead_.has_value(); }
    // Builds what is left of them now, for a host that shows a screen at once and looks at it.
    void lookAheadNow() {
        while (lookingAhead_) lookAheadStep();
    }

    // Whether the first screen one step away is still to be rehearsed, and may be now (see above).
    // On by default; off, a process rehearses nothing.
    bool isRehearsalDue() const;
    void setRehearses(bool on) { rehearses_ = on; }

    // Drops every scene and resets the clock: a fresh process, for tests.
    void reset();

  private:
    Director() = default;
    void startPendingChange();
    void finishTransition();
    void startLookAhead();
    void lookAheadStep();
    void finishLookAhead(std::vector<RefPtr<Texture>> pictures);
    void tryWaitingChange();
    void rehearse();
    void updateNodes(Node* node, double dt);
    std::vector<Menu*> menusTopmostFirst() const;
    std::vector<Layer*> touchLayersTopmostFirst() const;

    Size winSize_;
    bool viewAttached_ = false;
    double animationInterval_ = 1.0 / 60;
    bool animating_ = true;
    long long frames_ = 0;
    double time_ = 0;
    bool changed_ = true;
    bool lastFrameChanged_ = true;
    unsigned long long seenDrawnChanges_ = 0;
    RefPtr<Scene> running_;
    struct Pending {
        RefPtr<Scene> scene;
        std::optional<TransitionRequest> transition;
    };
    std::optional<Pending> pending_;
    std::optional<Transition> transition_;
    struct Waiting {
        std::function<Scene*()> build;
        TransitionRequest transition;
        std::vector<std::string> coming;  // what it asked for that was on its way, when it looked
    };
    std::optional<Waiting> waiting_;
    // The files on their way that the last look ahead met: it looks again once they have come.
    std::vector<std::string> aheadWaitsFor_;
    FrameRenderer* renderer_ = nullptr;
    bool settled_ = false;  // a screen was released or shown alone since the last look ahead
    std::function<UnseenBuilds(const Scene&)> neighbourBuilder_;
    struct LookingAhead {
        UnseenBuilds left;  // the next one runs in the next frame
        std::vector<RefPtr<Texture>> pictures;
        std::vector<std::string> coming;
    };
    std::optional<LookingAhead> lookingAhead_;
    bool rehearses_ = true;
    bool rehearsalOffered_ = false;  // the first look ahead has given its first build
    std::function<Scene*()> rehearsal_;
    bool drawsEveryFrame_ = true;
    std::map<int, RefPtr<Menu>> claimedTouches_;  // touch id → the menu that holds it
};

}  // namespace eng
