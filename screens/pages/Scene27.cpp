#include "screens/pages/Scene27.h"

#include "engine/image/texture_cache.h"
#include "engine/scene/particle_system.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene27::kRow = {27, "menu/fondo23.png", BackgroundPlacement::Zoom2TopRight, 26, 28};

const Captions Scene27::kCaptions = {
    "And so Mina and the little mouse got\n"
    "married, and they lived happily\n"
    "ever after.",
    "Mina y el ratoncito se casaron y\n"
    "fueron muy felices. Y colorín, colorado,\n"
    "este cuento se ha acabado.",
};

namespace {

struct Fireworks {
    const char* name;
    float x, y;   // fractions of W and H
    float angle;  // degrees, counter-clockwise from +x: the left ones shoot up and to the right
};

constexpr Fireworks kFireworks[] = {
    {"fireworks1", 0, 0, 60},
    {"fireworks2", 0, 0.5f, 60},
    {"fireworks3", 1, 0, 120},
    {"fireworks4", 1, 0.5f, 120},
};

constexpr double kFireworksSeconds = 20;
// Above the figure and the mouse, beneath the home button, the caption strip and the toolbar.
constexpr int kFireworksZ = 4;

}  // namespace

void Scene27::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // The body's centre 0.4 H below the window: only her upper half shows.
    buildFigure({.scale = H / 800, .position = {0.65f * W, -0.4f * H}});

    // Its bottom half a window below the screen; 1.5 H tall, it reaches the top.
    eng::Sprite* mouse = addProp(this, "objectes/ratoncito_normal.png", 1,
                                 {.anchor = {0.5f, 0}, .at = {0.25f * W, -0.5f * H}}, 1.5f * H);
    mouse->setName("mouse");

    for (const Fireworks& f : kFireworks) {
        auto* fireworks = eng::ParticleSystem::create(eng::ParticleSystem::Preset::Fireworks);
        fireworks->setName(f.name);
        fireworks->setTexture(eng::TextureCache::instance().get("stars2.png"));
        fireworks->setPosition(f.x * W, f.y * H);
        fireworks->setDuration(kFireworksSeconds);
        fireworks->setAngle(f.angle);
        addChild(fireworks, kFireworksZ);
    }
}

}  // namespace talvorinda
