// The pattern every screen class follows: `create` builds the layer (allocated zero-filled) and
// hands it to the autorelease pool, or destroys it and returns nothing when the build fails;
// `scene` wraps a new layer in a new scene, or returns nothing when there is no layer.
#pragma once

#include "engine/scene/layer.h"
#include "engine/scene/node.h"

namespace talvorinda {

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
