// Props that several pages set up the same way.
#pragma once

#include <string>

#include "engine/scene/layer.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/sprite.h"

namespace talvorinda {

// The chimney smoke: the smoke preset with "objectes/fire.png", at (0.21 W, 0.87 H), z-order 0.
eng::ParticleSystem* addChimneySmoke(eng::Layer* layer, eng::Size winSize);

// n = the whole part of W / 5.5: how far a visitor walks in from the right edge.
int visitorWalk(eng::Size winSize);

// A visitor who hops in from the right edge: the picture, bottom centre at (W, 0.28 H),
// `height` points tall, added at z-order 1; then at once a fade-in of 8 s, a move-by of (−n, 0)
// in 5 s and a jump-by of (0, 0), height H / 15, 10 jumps, in 5 s (pages 7, 10, 14, 16).
// Unnamed: the page names it after its field ("rooster", "dog", ...) for scene dumps.
eng::Sprite* addVisitorHoppingIn(eng::Layer* layer, eng::Size winSize, const std::string& picture,
                                 float height);

// Where a prop goes: its anchor point, and where that point lies in the parent's space. Named
// fields, so that a call cannot swap the two.
struct Placement {
    eng::Vec2 anchor;
    eng::Vec2 at;
};

// A prop: the picture placed, with a uniform scale to `height` points, added to `parent` at
// z-order `z`. Unnamed, like the visitor.
eng::Sprite* addProp(eng::Node* parent, const std::string& picture, int z, Placement place,
                     float height);

// The broom she carries: a child of `body`, turned 35°, placed at (1.1, 0.8) of its turned box
// (body units), then scaled 1.5. Pages 1 and 2 add it between the left foot and the right arm.
eng::Sprite* addBroom(eng::Sprite* body);

// The thought cloud of the close-ups: a big cloud with its top-left corner at the window's, and
// three small ones (a, b, c) rising towards it, each offset by its own drawn width. All at z 3.
// Returns the big cloud.
eng::Sprite* addThoughtCloud(eng::Layer* page, eng::Size winSize);
// Where a thought shows: the centre of the big cloud as drawn.
eng::Vec2 thoughtCentre(const eng::Sprite* bigCloud);

}  // namespace talvorinda
