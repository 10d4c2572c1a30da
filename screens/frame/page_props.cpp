#include "screens/frame/page_props.h"

#include "engine/action/interval_actions.h"
#include "engine/image/texture_cache.h"
#include "screens/screen.h"

namespace talvorinda {

eng::ParticleSystem* addChimneySmoke(eng::Layer* layer, eng::Size winSize) {
    auto* smoke = eng::ParticleSystem::create(eng::ParticleSystem::Preset::Smoke);
    smoke->setName("smoke");
    smoke->setTexture(eng::TextureCache::instance().get("objectes/fire.png"));
    smoke->setPosition(0.21f * winSize.width, 0.87f * winSize.height);
    layer->addChild(smoke, 0);
    return smoke;
}

int visitorWalk(eng::Size winSize) {
    // Divided in floating point, the fraction dropped: a whole number of points.
    return static_cast<int>(winSize.width / 5.5f);
}

eng::Sprite* addVisitorHoppingIn(eng::Layer* layer, eng::Size winSize, const std::string& picture,
                                 float height) {
    const float W = winSize.width, H = winSize.height;
    eng::Sprite* visitor =
        addProp(layer, picture, 1, {.anchor = {0.5f, 0}, .at = {W, 0.28f * H}}, height);
    const float n = static_cast<float>(visitorWalk(winSize));
    // The three run at once: the moves add up, the fade makes it transparent from its first frame.
    visitor->runAction(eng::FadeIn::create(8));
    visitor->runAction(eng::MoveBy::create(5, {-n, 0}));
    visitor->runAction(eng::JumpBy::create(5, {0, 0}, H / 15, 10));
    return visitor;
}

eng::Sprite* addProp(eng::Node* parent, const std::string& picture, int z, Placement place,
                     float height) {
    auto* prop = eng::Sprite::create(picture);
    prop->setAnchorPoint(place.anchor);
    scaleToHeight(prop, height);
    prop->setPosition(place.at);
    parent->addChild(prop, z);
    return prop;
}

}  // namespace talvorinda
