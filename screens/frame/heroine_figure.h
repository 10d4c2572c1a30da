// The heroine: eleven sprites rooted at `body`, assembled by one recipe (each part placed at a
// multiple of its own box in its parent's space), then given the page's settings. Positions of
// parts and their moves are in body units (the body picture's own unscaled points); the body's
// own position and moves are in page points.
#pragma once

#include <functional>
#include <optional>

#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

namespace talvorinda {

// The page layer's part fields, in the order the pages keep them: FigurePage inherits them, and
// the recipe fills them as it creates the parts.
struct FigureParts {
    eng::Sprite* body = nullptr;
    eng::Sprite* leftFoot = nullptr;
    eng::Sprite* rightFoot = nullptr;
    eng::Sprite* bow = nullptr;
    eng::Sprite* tail = nullptr;
    eng::Sprite* head = nullptr;  // with headSwap "headNo": the cabeza_no picture
    eng::Sprite* rightArmUp = nullptr;
    eng::Sprite* rightArm = nullptr;
    eng::Sprite* leftArm = nullptr;
    eng::Sprite* leftArmUp = nullptr;
};

// The head swaps (headSwapFade) are named after their second picture, headNo or headPor.
enum class HeadArrangement {
    // The single head.
    Plain,
    // The refusing face (cabeza_no) kept as `head`; the plain head over it fades out.
    HeadNo,
    // The plain head kept as `head`; the frightened face (cabeza_por) over it fades out.
    FrightenedHeadPor,
};

// A page states what differs from the way she stands on most pages: both arms lowered, the bow
// shown, no starting arm angles, the plain head.
struct FigureSettings {
    float scale = 1;     // the body's final scale (H / 2500, or a constant)
    eng::Vec2 position;  // the body's centre, page points
    bool leftArmRaised = false;
    bool rightArmRaised = false;
    bool bow = true;
    // Starting rotation of the lowered arms, degrees; none where the page gives none. (Initialised
    // so that a page's designated initializer may leave them out without a warning.)
    std::optional<float> leftArmAngle = std::nullopt;
    std::optional<float> rightArmAngle = std::nullopt;
    HeadArrangement head = HeadArrangement::Plain;
};

// The figure as built: the kept parts, and the two pictures the page fields do not keep.
struct Heroine {
    FigureParts parts;
    eng::Sprite* dress = nullptr;
    eng::Sprite* upperHead = nullptr;  // headSwap only: the picture that fades out
};

// Builds the figure on `layer` (body at z-order 1): recipe steps 1 to 10, then the settings in
// their order (scale, position, arm and bow visibility, arm angles). `afterLeftFoot` lets a page
// add a carried prop to the body at that point of the order of creation (the broom).
// Each sprite is named as its field ("body", "leftFoot", ...) or "dress" / "upperHead", for scene
// dumps. With a head swap the upper picture is only placed: the page starts its fade with
// motion::headSwapFade, like every other motion.
Heroine buildHeroine(eng::Layer* layer, const FigureSettings& settings,
                     const std::function<void(eng::Sprite* body)>& afterLeftFoot = {});

}  // namespace talvorinda
