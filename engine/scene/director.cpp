#include "engine/scene/director.h"

#include <algorithm>
#include <set>

#include "engine/core/asset_arrivals.h"
#include "engine/core/event_log.h"
#include "engine/core/unseen_build.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/action_manager.h"
#include "engine/scene/menu.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/sprite.h"

namespace eng {

namespace {

constexpr double kTimeEpsilon = 1e-9;
// The slowest pace a host draws at while something moves (a 30 fps video, a slow display): a
// longer step is time the host slept through.
constexpr double kLongestDisplayFrame = 1.0 / 30;

// The pictures the nodes under `node` draw now.
void collectPictures(const Node* node, std::set<const Texture*>& out) {
    if (auto* sprite = dynamic_cast<const Sprite*>(node)) out.insert(sprite->texture());
    if (auto* emitter = dynamic_cast<const ParticleSystem*>(node)) out.insert(emitter->texture());
    for (const Node* child : node->children()) collectPictures(child, out);
}

// The pictures the buttons under `node` show while pressed, each once, after those in `out`.
void collectPressedPictures(Node* node, std::vector<RefPtr<Texture>>& out) {
    if (auto* item = dynamic_cast<MenuItemImage*>(node)) {
        Texture* pressed = item->pressedPicture();
        const auto same = [pressed](const RefPtr<Texture>& t) { return t.get() == pressed; };
        if (pressed && std::none_of(out.begin(), out.end(), same)) out.emplace_back(pressed);
    }
    for (Node* child : node->children()) collectPressedPictures(child, out);
}

// The soonest change the self-updating nodes under `node` report.
double nodesDue(const Node* node) {
    double due = node->wantsUpdate() && node->isRunning() ? node->secondsUntilChange() : kNoChange;
    for (const Node* child : node->children()) due = soonest(due, nodesDue(child));
    return due;
}

template <class T>
void collect(Node* node, std::vector<T*>& out) {
    if (!node->isVisible()) return;
    if (auto* hit = dynamic_cast<T*>(node)) out.push_back(hit);
    for (Node* child : node->children()) collect(child, out);
}

}  // namespace

Director& Director::instance() {
    // Never destroyed: nodes and textures may still be released while the process exits.
    static Director* director = new Director();
    return *director;
}

void Director::runWithScene(Scene* scene) {
    if (!scene || running_) return;
    running_ = RefPtr<Scene>(scene);
    EventLog::instance().record("scene.run", [&] {
        return nlohmann::json{{"to", scene->screenName()}};
    });
    scene->onEnter();
    changed_ = true;
    settled_ = true;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    EventLog::instance().record("scene.replace", [&] {
        return nlohmann::json{{"to", scene->screenName()},
                              {"transition", nullptr},
                              {"duration", 0},
                              {"backwards", false}};
    });
    pending_ = Pending{RefPtr<Scene>(scene), std::nullopt};
}

void Director::replaceScene(Scene* scene, const TransitionRequest& request) {
    if (!scene) return;
    EventLog::instance().record("scene.replace", [&] {
        return nlohmann::json{{"to", scene->screenName()},
                              {"transition", transitionName(request.kind)},
                              {"duration", request.duration},
                              {"backwards", request.backwards}};
    });
    pending_ = Pending{RefPtr<Scene>(scene), request};
}

void Director::replaceSceneWhenReady(std::function<Scene*()> build,
                                     const TransitionRequest& transition) {
    if (!anyAssetComing()) {
        replaceScene(build(), transition);
        return;
    }
    waiting_ = Waiting{std::move(build), transition, {}};
    tryWaitingChange();
}

void Director::tryWaitingChange() {
    if (!waiting_ || !allArrived(waiting_->coming)) return;
    {
        // The unseen screen is left to the frame's drain: this may run inside a touch's handler.
        AssetRequests requests;
        UnseenBuild unseen;
        waiting_->build();
        waiting_->coming = requests.coming();
    }
    if (!waiting_->coming.empty()) return;
    Waiting ready = std::move(*waiting_);
    waiting_.reset();
    replaceScene(ready.build(), ready.transition);
}

void Director::startPendingChange() {
    if (!pending_) return;
    Pending next = std::move(*pending_);
    pending_.reset();
    // The reader's first turn came first: there is nothing left to rehearse it for.
    rehearsal_ = nullptr;
    if (transition_) finishTransition();
    claimedTouches_.clear();
    changed_ = true;
    if (!next.transition || !running_) {
        if (running_) running_->onExit();
        running_ = next.scene;
        running_->onEnter();
        settled_ = true;
        return;
    }
    next.scene->onEnter();
    transition_ = Transition{*next.transition, running_, next.scene, 0};
    running_ = next.scene;
}

void Director::finishTransition() {
    if (!transition_) return;
    transition_->outgoing->onExit();
    transition_.reset();
    claimedTouches_.clear();
    changed_ = true;
    settled_ = true;
}

void Director::startLookAhead() {
    lookingAhead_.reset();
    aheadWaitsFor_.clear();
    UnseenBuilds builds;
    if (neighbourBuilder_ && running_ && !isChangingScene()) builds = neighbourBuilder_(*running_);
    if (builds.empty()) {
        finishLookAhead({});
        return;
    }
    if (rehearses_ && !rehearsalOffered_) {
        rehearsalOffered_ = true;
        rehearsal_ = builds.front();
    }
    lookingAhead_ = LookingAhead{std::move(builds), {}, {}};
}

void Director::lookAheadStep() {
    LookingAhead& ahead = *lookingAhead_;
    // A change started meanwhile (its settling looks ahead anew): what was built so far is held,
    // and what nothing uses goes, as after a whole look ahead.
    const bool cut = isChangingScene();
    if (!cut) {
        TextureCache& cache = TextureCache::instance();
        cache.startRecording();
        {
            AssetRequests requests;
            UnseenBuild unseen;
            ahead.left.front()();  // the screen goes with the drain below
            const std::vector<std::string>& coming = requests.coming();
            ahead.coming.insert(ahead.coming.end(), coming.begin(), coming.end());
        }
        ahead.left.erase(ahead.left.begin());
        // The unseen screen goes at once; only its pictures stay.
        AutoreleasePool::instance().drain();
        for (RefPtr<Texture>& picture : cache.stopRecording())
            ahead.pictures.push_back(std::move(picture));
        if (!ahead.left.empty()) return;
    }
    LookingAhead done = std::move(ahead);
    lookingAhead_.reset();
    if (!cut) aheadWaitsFor_ = std::move(done.coming);
    finishLookAhead(std::move(done.pictures));
}

void Director::finishLookAhead(std::vector<RefPtr<Texture>> pictures) {
    std::set<const Texture*> shown;
    if (running_) {
        collectPictures(running_.get(), shown);
        // A button's pressed picture is first drawn at its touch, often the one that turns the
        // page: it goes up ahead too, not in the turn's first frame.
        collectPressedPictures(running_.get(), pictures);
    }
    TextureCache::instance().lookAhead(std::move(pictures), shown);
}

bool Director::isRehearsalDue() const {
    return rehearsal_ && !lookingAhead_ && aheadWaitsFor_.empty() && !isChangingScene() &&
           animating_ && renderer_ && renderer_->readyForUnseen(running_.get());
}

void Director::rehearse() {
    std::function<Scene*()> build = std::move(rehearsal_);
    rehearsal_ = nullptr;
    // What the rehearsed screen changes is its own: the shown one has not changed for it.
    const bool changed = changed_;
    const unsigned long long drawnBefore = Node::drawnChanges();
    {
        UnseenBuild unseen;
        RefPtr<Scene> scene(build());
        if (scene) {
            scene->onEnter();
            renderer_->drawUnseen(*scene);
            updateNodes(scene.get(), animationInterval_);
            renderer_->drawUnseen(*scene);
            scene->onExit();
            renderer_->forgetUnseen();
        }
    }
    AutoreleasePool::instance().drain();
    seenDrawnChanges_ += Node::drawnChanges() - drawnBefore;
    changed_ = changed;
}

void Director::updateNodes(Node* node, double dt) {
    if (node->wantsUpdate() && node->isRunning()) {
        node->update(static_cast<float>(dt));
    }
    for (Node* child : node->children()) updateNodes(child, dt);
}

void Director::mainLoop(double dt) {
    if (animating_) {
        ++frames_;
        time_ += dt;
        EventLog::instance().setClock(frames_, time_);
        tryWaitingChange();
        const bool changeBegins = pending_.has_value();
        startPendingChange();
        ActionManager::instance().update(dt);
        if (transition_) updateNodes(transition_->outgoing.get(), dt);
        if (running_) updateNodes(running_.get(), dt);
        if (transition_) {
            changed_ = true;
            // A turn shows from its start, however long the step of the frame it begins in: after
            // a wait the host slept through, most of that step passed before the touch began it.
            transition_->elapsed += changeBegins ? std::min(dt, kLongestDisplayFrame) : dt;
            if (transition_->elapsed >= transition_->request.duration - kTimeEpsilon)
                finishTransition();
        }
    }
    // Touches between frames count too: a held button shows its pressed picture.
    unsigned long long drawnChanges = Node::drawnChanges();
    lastFrameChanged_ = changed_ || drawnChanges != seenDrawnChanges_;
    seenDrawnChanges_ = drawnChanges;
    if (drawsEveryFrame_) drawFrame();
    changed_ = false;
    AutoreleasePool::instance().drain();
    if (!aheadWaitsFor_.empty() && allArrived(aheadWaitsFor_)) settled_ = true;
    // After the drain, so the released screen's nodes are gone and its pictures unused; the
    // builds start in the next frame, so the one that ended a turn pays for none of them.
    if (settled_) {
        settled_ = false;
        startLookAhead();
    } else if (lookingAhead_) {
        lookAheadStep();
    } else if (isRehearsalDue()) {
        rehearse();
    }
}

double Director::secondsUntilChange() const {
    if (!animating_) return kNoChange;
    // A change (or a look ahead) waiting for files needs no frames until those files have come.
    const bool arrived = (waiting_ && allArrived(waiting_->coming)) ||
                         (!aheadWaitsFor_.empty() && allArrived(aheadWaitsFor_));
    if (pending_ || transition_ || arrived || lookingAhead_ || changed_ ||
        Node::drawnChanges() != seenDrawnChanges_ || isRehearsalDue())
        return 0;
    double due = ActionManager::instance().secondsUntilChange();
    if (running_) due = soonest(due, nodesDue(running_.get()));
    return due;
}

void Director::drawFrame() {
    if (renderer_ && running_) renderer_->renderFrame(running_.get(), transition());
}

std::vector<Menu*> Director::menusTopmostFirst() const {
    std::vector<Menu*> menus;
    if (running_) collect(running_.get(), menus);
    std::reverse(menus.begin(), menus.end());
    return menus;
}

std::vector<Layer*> Director::touchLayersTopmostFirst() const {
    std::vector<Layer*> layers;
    if (running_) collect(running_.get(), layers);
    std::erase_if(layers, [](Layer* l) { return !l->isTouchEnabled(); });
    std::reverse(layers.begin(), layers.end());
    return layers;
}

void Director::touchBegan(const Touch& touch) {
    // The rest of such a touch reaches nothing either: nothing claimed it.
    if (!running_ || isChangingScene() || !animating_) return;
    for (Menu* menu : menusTopmostFirst())
        if (menu->claim(touch)) {
            claimedTouches_[touch.id] = RefPtr<Menu>(menu);
            return;
        }
    // Keep the scene alive while its handlers run, whatever they replace.
    RefPtr<Scene> keep = running_;
    std::vector<Touch> began{touch};
    for (Layer* layer : touchLayersTopmostFirst()) {
        RefPtr<Layer> keepLayer(layer);
        layer->touchesBegan(began);
        if (isChangingScene()) break;
    }
}

void Director::touchMoved(const Touch& touch) {
    auto it = claimedTouches_.find(touch.id);
    if (it == claimedTouches_.end()) return;
    it->second->touchMoved(touch);
}

void Director::touchEnded(const Touch& touch) {
    auto it = claimedTouches_.find(touch.id);
    if (it == claimedTouches_.end()) return;
    RefPtr<Menu> menu = it->second;
    claimedTouches_.erase(it);
    // A menu button that fires while a change is on its way fires nothing.
    if (isChangingScene()) {
        menu->touchCancelled(touch);
        return;
    }
    RefPtr<Scene> keep = running_;
    menu->touchEnded(touch);
}

void Director::touchCancelled(const Touch& touch) {
    auto it = claimedTouches_.find(touch.id);
    if (it == claimedTouches_.end()) return;
    RefPtr<Menu> menu = it->second;
    claimedTouches_.erase(it);
    menu->touchCancelled(touch);
}

void Director::reset() {
    pending_.reset();
    transition_.reset();
    waiting_.reset();
    aheadWaitsFor_.clear();
    lookingAhead_.reset();
    rehearsal_ = nullptr;
    rehearsalOffered_ = false;
    rehearses_ = true;
    claimedTouches_.clear();
    if (running_) running_->onExit();
    running_ = RefPtr<Scene>();
    AutoreleasePool::instance().drain();
    viewAttached_ = false;
    animating_ = true;
    frames_ = 0;
    time_ = 0;
    changed_ = true;
    seenDrawnChanges_ = Node::drawnChanges();
    renderer_ = nullptr;
    drawsEveryFrame_ = true;
    settled_ = false;
    neighbourBuilder_ = nullptr;
    EventLog::instance().setClock(0, 0);
}

}  // namespace eng
