/*
 * Emits, moves and draws particles from one of two presets. Each update ages and moves the living
 * particles, drops the expired ones, then emits new ones at a steady rate up to a cap. Drawing
 * changes no state: size and colour are blended from a particle's start and end values by the
 * share of its life that has passed. Positions are kept in the node's space, so particles already
 * emitted follow the node when it moves.
 */
#include "engine/scene/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/image/texture.h"
#include "engine/scene/draw_list.h"

namespace eng {

namespace {

ParticleSettings smokeSettings() {
    ParticleSettings s;
    s.emissionRate = 8;
    s.angle = 90;
    s.angleVariance = 8;
    s.speed = 25;
    s.speedVariance = 8;
    s.life = 4;
    s.lifeVariance = 1;
    s.startSize = 30;
    s.startSizeVariance = 8;
    s.endSize = 90;
    const float start[4] = {0.85f, 0.85f, 0.85f, 0.7f}, end[4] = {0.95f, 0.95f, 0.95f, 0};
    std::copy(start, start + 4, s.startColor);
    std::copy(end, end + 4, s.endColor);
    s.positionVariance = 6;
    // At 8 a second and at most 5 seconds of life, about 40 live at once in steady running, below
    // the cap.
    s.maxParticles = 60;
    return s;
}

ParticleSettings fireworksSettings() {
    ParticleSettings s;
    s.emissionRate = 60;
    s.angle = 90;
    s.angleVariance = 15;
    s.speed = 420;
    s.speedVariance = 90;
    s.gravityY = -300;
    s.life = 2.2f;
    s.lifeVariance = 0.6f;
    s.startSize = 34;
    s.startSizeVariance = 10;
    s.endSize = 10;
    // Bright, saturated sparks: the wedding is by day, where light added to a pale sky would wash
    // out.
    const float start[4] = {0.95f, 0.55f, 0.45f, 1}, end[4] = {0.85f, 0.45f, 0.75f, 0};
    std::copy(start, start + 4, s.startColor);
    std::copy(end, end + 4, s.endColor);
    s.colorVariance = 0.45f;
    s.positionVariance = 4;
    // 60 a second for at most 2.8 seconds gives about 168 alive, again below the cap.
    s.maxParticles = 220;
    s.additive = false;
    return s;
}

// The same for every emitter, so two of the same preset given the same time steps produce the same
// particles.
constexpr unsigned kSeed = 20261223;

}  // namespace

ParticleSystem* ParticleSystem::create(Preset preset) {
    return static_cast<ParticleSystem*>((new ParticleSystem(preset))->autorelease());
}

ParticleSystem::ParticleSystem(Preset preset)
    : preset_(preset),
      settings_(preset == Preset::Smoke ? smokeSettings() : fireworksSettings()),
      random_(kSeed) {
    setAnchorPoint({0.5f, 0.5f});
    setWantsUpdate(true);
    particles_.reserve(static_cast<size_t>(settings_.maxParticles));
}

std::string ParticleSystem::typeName() const {
    return preset_ == Preset::Smoke ? "ParticleSmoke" : "ParticleFireworks";
}

void ParticleSystem::setTexture(Texture* texture) {
    if (texture != texture_.get()) noteDrawnChange();
    texture_ = RefPtr<Texture>(texture);
}

bool ParticleSystem::isEmitting() const {
    // A negative duration emits without end.
    return settings_.duration < 0 || elapsed_ < settings_.duration;
}

void ParticleSystem::emitOne() {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const ParticleSettings& s = settings_;
    Particle p{};
    p.x = unit(random_) * s.positionVariance;
    p.y = unit(random_) * s.positionVariance;
    float a = degreesToRadians(s.angle + unit(random_) * s.angleVariance);
    float v = s.speed + unit(random_) * s.speedVariance;
    p.vx = std::cos(a) * v;
    p.vy = std::sin(a) * v;
    // The floor keeps life above zero, since `draw` divides by it.
    p.life = std::max(0.1f, s.life + unit(random_) * s.lifeVariance);
    p.size0 = std::max(1.0f, s.startSize + unit(random_) * s.startSizeVariance);
    p.size1 = s.endSize;
    for (int c = 0; c < 4; ++c) {
        // One shift per colour channel is used for both start and end, so a particle keeps its
        // tint as it ages; alpha gets none.
        float jitter = c < 3 ? unit(random_) * s.colorVariance : 0;
        p.color0[c] = std::clamp(s.startColor[c] + jitter, 0.0f, 1.0f);
        p.color1[c] = std::clamp(s.endColor[c] + jitter, 0.0f, 1.0f);
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    // Read before the clock advances, so the step that crosses the end of the duration still emits
    // for its whole length.
    bool emitting = isEmitting();
    // Living particles move every frame; an emitter with none draws nothing until it emits one.
    if (!particles_.empty()) noteDrawnChange();
    elapsed_ += dt;
    for (Particle& p : particles_) {
        p.age += dt;
        p.vy += settings_.gravityY * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
    }
    // Dropped before emission, so the places they free under the cap can be filled in this same
    // step.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (!emitting) return;
    // Fractions carry over between steps: at 8 a second and 60 steps a second each adds about
    // 0.133, so the eighth step emits the first particle and about 0.067 remains.
    toEmit_ += settings_.emissionRate * dt;
    while (toEmit_ >= 1) {
        toEmit_ -= 1;
        // At the cap the particle is skipped but its share is already spent, so no burst follows
        // once room appears.
        if (static_cast<int>(particles_.size()) < settings_.maxParticles) emitOne();
    }
    // Counted again because a step that began with no particles may just have emitted its first.
    if (!particles_.empty()) noteDrawnChange();
}

void ParticleSystem::draw(DrawList& list, const Affine& world) const {
    if (!texture_) return;
    float nodeAlpha = opacity() / 255.0f;
    BlendMode blend = settings_.additive ? BlendMode::Additive : BlendMode::Premultiplied;
    for (const Particle& p : particles_) {
        // For a particle of size 30 growing to 90 over 4 seconds, age 2 gives k = 0.5, size 60 and
        // a half side of 30.
        float k = std::clamp(p.age / p.life, 0.0f, 1.0f);
        float half = (p.size0 + (p.size1 - p.size0) * k) / 2;
        float col[4];
        for (int c = 0; c < 4; ++c) col[c] = p.color0[c] + (p.color1[c] - p.color0[c]) * k;
        float alpha = col[3] * nodeAlpha;
        auto byte = [](float v) {
            return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
        };
        // Additive light keeps its colour strength in rgb; alpha is unused by the blend.
        std::uint8_t r = byte(col[0] * alpha), g = byte(col[1] * alpha), b = byte(col[2] * alpha);
        std::uint8_t a = settings_.additive ? 0 : byte(alpha);
        const float xs[4] = {-half, half, -half, half}, ys[4] = {-half, -half, half, half};
        // The lower corners take v = 1 because picture rows count from the top while node space
        // counts from the bottom.
        const float us[4] = {0, 1, 0, 1}, vs[4] = {1, 1, 0, 0};
        QuadVertex q[4];
        for (int i = 0; i < 4; ++i) {
            Vec2 w = world.apply({p.x + xs[i], p.y + ys[i]});
            q[i] = {w.x, w.y, us[i], vs[i], r, g, b, a};
        }
        list.addQuad(texture_.get(), blend, q);
    }
}

}  // namespace eng
