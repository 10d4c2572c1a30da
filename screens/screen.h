// The pattern every screen class follows: `create` builds the layer (allocated zero-filled) and
// hands it to the autorelease pool, or destroys it and returns nothing when the build fails;
// `scene` wraps a new layer in a new scene, or returns nothing when there is no layer.
#pragma once

#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine/scene/transition.h"

namespace talvorinda {

constexpr int kFirstPage = 1;
constexpr int kLastPage = 28;

// How a screen opens another by number (0 the title, 1 to 28 the pages). The application hands the
// book's table of screens in when it starts (app/screen_registry), so the frame and the title,
// which the pages include, never include the pages.
using ScreenBuilder = eng::Scene* (*)(int screen);
void setScreenBuilder(ScreenBuilder builder);
// A new scene for screen n through the table handed in: null without one, or out of range.
eng::Scene* buildScreenScene(int screen);
// Turns to screen n through `transition` once its files are here (at once where they all are).
void openScreen(int screen, const eng::TransitionRequest& transition);

template <class Screen>
Screen* createScreen() {
    auto* layer = new Screen();  // value-initialised: every field starts empty
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

template <class Screen>
eng::Scene* sceneOf() {
    Screen* layer = Screen::create();
    if (!layer) return nullptr;
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(layer);
    return scene;
}

// Every turn from one screen to another (arrows, home, the title's touch) lasts one second.
constexpr double kPageTurnSeconds = 1;

// A uniform scale that makes the node's picture `height` points tall.
inline void scaleToHeight(eng::Node* node, float height) {
    node->setScale(height / node->contentSize().height);
}

}  // namespace talvorinda
