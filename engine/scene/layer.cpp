#include "engine/scene/layer.h"

#include "engine/director/director.h"

namespace eng {

bool Layer::init() {
    setAnchorPoint({0, 0});
    setContentSize(Director::instance().winSize());
    return true;
}

Scene* Scene::create() { return static_cast<Scene*>((new Scene())->autorelease()); }

Scene::Scene() { setContentSize(Director::instance().winSize()); }

}  // namespace eng
