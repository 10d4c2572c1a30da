#include "screens/frame/page_props.h"

#include "engine/image/texture_cache.h"
#include "engine/scene/interval_actions.h"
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

eng::Sprite* addBroom(eng::Sprite* body) {
    eng::Sprite* broom = eng::Sprite::create("objectes/granera.png");
    broom->setName("broom");
    broom->setAnchorPoint({0.5f, 0.5f});
    broom->setRotation(35);
    // The factors apply to the box of the turned, unscaled picture, so the scale comes last.
    const eng::Size turned = broom->boundingBox().size;
    broom->setPosition(1.1f * turned.width, 0.8f * turned.height);
    broom->setScale(1.5f);
    body->addChild(broom, 0);
    return broom;
}

eng::Sprite* addThoughtCloud(eng::Layer* page, eng::Size winSize) {
    const float W = winSize.width, H = winSize.height;
    const eng::Vec2 centre = {0.5f, 0.5f};
    const char* cloud = "objectes/nube.png";
    eng::Sprite* big = addProp(page, cloud, 3, {.anchor = {0, 1}, .at = {0, H}}, H / 1.5f);
    big->setName("topLeftCloud");
    eng::Sprite* a =
        addProp(page, cloud, 3,
                {.anchor = centre,
                 .at = {big->position().x + big->boundingBox().size.width + W / 10, 0.8f * H}},
                H / 25);
    a->setName("cloudA");
    // b and c step left by their own width (known once scaled) and up by half the previous height.
    eng::Sprite* b = addProp(page, cloud, 3, {.anchor = centre, .at = a->position()}, H / 20);
    b->setName("cloudB");
    b->setPosition(a->position().x - b->boundingBox().size.width,
                   a->position().y + 0.5f * a->boundingBox().size.height);
    eng::Sprite* c = addProp(page, cloud, 3, {.anchor = centre, .at = b->position()}, H / 18);
    c->setName("cloudC");
    c->setPosition(b->position().x - c->boundingBox().size.width,
                   b->position().y + 0.5f * b->boundingBox().size.height);
    return big;
}

eng::Vec2 thoughtCentre(const eng::Sprite* bigCloud) {
    const eng::Size drawn = bigCloud->boundingBox().size;
    return {bigCloud->position().x + 0.5f * drawn.width,
            bigCloud->position().y - 0.5f * drawn.height};
}

}  // namespace talvorinda
