// Particle emitters with two presets: smoke (slow grey puffs rising) and fireworks (bright sparks
// shot in a direction, falling back under gravity). Particles live in the emitter's own space.
// The random generator is seeded, so every run of a page looks the same.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "engine/image/texture.h"
#include "engine/scene/node.h"

namespace eng {

struct ParticleSettings {
    double emissionRate = 10;              // particles per second
    double duration = -1;                  // seconds of emission; < 0: forever
    float angle = 90, angleVariance = 10;  // degrees, counter-clockwise from +x
    float speed = 30, speedVariance = 10;  // points per second
    float gravityY = 0;                    // points per second²
    float life = 3, lifeVariance = 1;
    float startSize = 40, startSizeVariance = 10, endSize = 80;
    float startColor[4] = {1, 1, 1, 1}, endColor[4] = {1, 1, 1, 0};
    float colorVariance = 0;  // added to r, g, b at random (fireworks' many colours)
    float positionVariance = 5;
    int maxParticles = 100;
    bool additive = false;
};

class ParticleSystem : public Node {
  public:
    enum class Preset { Smoke, Fireworks };
    static ParticleSystem* create(Preset preset);

    std::string typeName() const override;
    Preset preset() const { return preset_; }
    Texture* texture() const { return texture_.get(); }
    void setTexture(Texture* texture);
    double duration() const { return settings_.duration; }
    void setDuration(double seconds) { settings_.duration = seconds; }
    float angle() const { return settings_.angle; }
    void setAngle(float degrees) { settings_.angle = degrees; }
    const ParticleSettings& settings() const { return settings_; }

    bool isEmitting() const;
    std::size_t particleCount() const { return particles_.size(); }
    double elapsed() const { return elapsed_; }

    void update(float dt) override;
    double secondsUntilChange() const override {
        return isEmitting() || !particles_.empty() ? 0 : kNoChange;
    }
    void draw(DrawList& list, const Affine& world) const override;

  private:
    explicit ParticleSystem(Preset preset);
    void emitOne();

    struct Particle {
        float x, y, vx, vy;
        float age, life;
        float size0, size1;
        float color0[4], color1[4];
    };
    Preset preset_;
    ParticleSettings settings_;
    RefPtr<Texture> texture_;
    std::vector<Particle> particles_;
    std::mt19937 random_;
    double elapsed_ = 0;
    double toEmit_ = 0;
};

}  // namespace eng
