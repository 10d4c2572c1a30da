/*
 * Sizes layers and scenes to the director's window, so the director must know its window size
 * before either is built; a scene is named after its first layer in drawing order.
 */
#include "engine/scene/layer.h"

#include "engine/scene/director.h"

namespace eng {

bool Layer::init() {
    setAnchorPoint({0, 0});
    setContentSize(Director::instance().winSize());
    return true;
}

Scene* Scene::create() { return static_cast<Scene*>((new Scene())->autorelease()); }

Scene::Scene() { setContentSize(Director::instance().winSize()); }

std::string Scene::screenName() const {
    for (const Node* child : children())
        if (dynamic_cast<const Layer*>(child)) return child->typeName();
    return typeName();
}

}  // namespace eng
