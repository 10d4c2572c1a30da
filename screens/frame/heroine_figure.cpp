#include "screens/frame/heroine_figure.h"

#include <array>

namespace talvorinda {

namespace {

// Every sprite of the figure, in the order the recipe creates them.
enum class Part {
    Body,
    Tail,
    Bow,
    Head,
    UpperHead,
    RightArmUp,
    LeftArmUp,
    Dress,
    RightFoot,
    LeftFoot,
    RightArm,
    LeftArm,
    Count,
};

// What a part's position factors multiply: its own box, or (left foot) its own width and the
// right foot's height, so that both feet stand on one line.
enum class Basis { Own, OwnWidthRightFootHeight };

struct RecipeStep {
    Part part;
    eng::Sprite* FigureParts::*field;  // where the page keeps it; null: not kept
    const char* name;
    const char* picture;  // the plain arrangement's picture; heads follow the arrangement
    Part parent;
    eng::Vec2 anchor;
    eng::Vec2 factor;
    Basis basis = Basis::Own;
};

// The order is the drawing order under the body: the body at the bottom, the lowered arms on top.
// The upper head of a head swap comes right after the head, so it covers it and nothing else.
constexpr std::array<RecipeStep, 11> kRecipe = {{
    {Part::Tail, &FigureParts::tail, "tail", "morvika/cola.png", Part::Body, {1, 0}, {1.8f, 1.0f}},
    {Part::Bow,
     &FigureParts::bow,
     "bow",
     "morvika/lacito.png",
     Part::Tail,
     {0.5f, 0.5f},
     {0.1f, 1.0f}},
    {Part::Head,
     &FigureParts::head,
     "head",
     "morvika/cabeza.png",
     Part::Body,
     {0.5f, 0},
     {0.59f, 0.315f}},
    {Part::UpperHead,
     nullptr,
     "upperHead",
     "morvika/cabeza.png",
     Part::Body,
     {0.5f, 0},
     {0.59f, 0.315f}},
    {Part::RightArmUp,
     &FigureParts::rightArmUp,
     "rightArmUp",
     "morvika/brazo_der_arriba.png",
     Part::Body,
     {0, 0.5f},
     {3.4f, 4.8f}},
    {Part::LeftArmUp,
     &FigureParts::leftArmUp,
     "leftArmUp",
     "morvika/brazo_izq_arriba.png",
     Part::Body,
     {1, 0.5f},
     {2.4f, 4.7f}},
    {Part::Dress,
     nullptr,
     "dress",
     "morvika/vestido.png",
     Part::Body,
     {0.5f, 0.5f},
     {0.95f, 0.95f}},
    {Part::RightFoot,
     &FigureParts::rightFoot,
     "rightFoot",
     "morvika/pie_der.png",
     Part::Body,
     {0, 0.5f},
     {4.5f, 1.5f}},
    {Part::LeftFoot,
     &FigureParts::leftFoot,
     "leftFoot",
     "morvika/pie_izq.png",
     Part::Body,
     {0, 0.5f},
     {3.2f, 1.5f},
     Basis::OwnWidthRightFootHeight},
    {Part::RightArm,
     &FigureParts::rightArm,
     "rightArm",
     "morvika/brazo_der.png",
     Part::Body,
     {0, 1},
     {6.2f, 2.5f}},
    {Part::LeftArm,
     &FigureParts::leftArm,
     "leftArm",
     "morvika/brazo_izq.png",
     Part::Body,
     {1, 1},
     {4.5f, 2.5f}},
}};

constexpr const char* kBodyPicture = "morvika/vestido_blanc.png";
constexpr const char* kHeadNoPicture = "morvika/cabeza_no.png";
constexpr const char* kHeadPorPicture = "morvika/cabeza_por.png";
constexpr int kBodyZ = 1;

// Which picture a step shows under the page's head arrangement; null: the step is left out.
const char* pictureFor(const RecipeStep& step, HeadArrangement head) {
    if (step.part == Part::Head && head == HeadArrangement::HeadNo) return kHeadNoPicture;
    if (step.part != Part::UpperHead) return step.picture;
    switch (head) {
        case HeadArrangement::Plain:
            return nullptr;
        case HeadArrangement::HeadNo:
            return step.picture;  // the plain head lies over cabeza_no
        case HeadArrangement::FrightenedHeadPor:
            return kHeadPorPicture;
    }
    return nullptr;
}

}  // namespace

Heroine buildHeroine(eng::Layer* layer, const FigureSettings& settings,
                     const std::function<void(eng::Sprite* body)>& afterLeftFoot) {
    std::array<eng::Sprite*, static_cast<std::size_t>(Part::Count)> made{};
    auto at = [&](Part p) -> eng::Sprite*& { return made[static_cast<std::size_t>(p)]; };
    FigureParts parts;

    eng::Sprite* body = eng::Sprite::create(kBodyPicture);
    body->setName("body");
    body->setAnchorPoint({0.5f, 0.5f});
    layer->addChild(body, kBodyZ);
    at(Part::Body) = body;
    parts.body = body;

    for (const RecipeStep& step : kRecipe) {
        const char* picture = pictureFor(step, settings.head);
        if (!picture) continue;
        auto* sprite = eng::Sprite::create(picture);
        sprite->setName(step.name);
        sprite->setAnchorPoint(step.anchor);
        // Not yet scaled or rotated, so its box is its picture's size.
        const eng::Size box = sprite->boundingBox().size;
        // The upper head is placed by the lower head's box, so both heads coincide.
        const eng::Size basisBox =
            step.part == Part::UpperHead ? at(Part::Head)->boundingBox().size : box;
        const float height = step.basis == Basis::OwnWidthRightFootHeight
                                 ? at(Part::RightFoot)->boundingBox().size.height
                                 : basisBox.height;
        sprite->setPosition(step.factor.x * basisBox.width, step.factor.y * height);
        at(step.parent)->addChild(sprite, 0);
        at(step.part) = sprite;
        if (step.field) parts.*step.field = sprite;
        if (step.part == Part::LeftFoot && afterLeftFoot) afterLeftFoot(body);
    }

    // The page's settings, in their order: placement, shown pictures, starting angles.
    body->setScale(settings.scale);
    body->setPosition(settings.position);
    parts.leftArm->setVisible(!settings.leftArmRaised);
    parts.rightArm->setVisible(!settings.rightArmRaised);
    parts.leftArmUp->setVisible(settings.leftArmRaised);
    parts.rightArmUp->setVisible(settings.rightArmRaised);
    parts.bow->setVisible(settings.bow);
    if (settings.leftArmAngle) parts.leftArm->setRotation(*settings.leftArmAngle);
    if (settings.rightArmAngle) parts.rightArm->setRotation(*settings.rightArmAngle);

    return {parts, at(Part::Dress), at(Part::UpperHead)};
}

}  // namespace talvorinda
