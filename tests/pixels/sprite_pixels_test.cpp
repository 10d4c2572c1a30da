// Sprites, labels and placeholders land on the pixels their transform says: the box and colour of
// what is drawn are compared, not golden pictures, so a renderer update cannot break them.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/image/texture_cache.h"
#include "engine/scene/label.h"
#include "pixel_fixture.h"

namespace pixels {
namespace {

constexpr Rgba kRed{255, 0, 0}, kGreen{0, 255, 0};

struct Placement {
    const char* name;
    eng::Vec2 anchor, position;
    float scaleX, scaleY, rotationH, rotationV, opacity;
};

// Where a point of the 20 × 10 picture lands, by the transform every node documents.
eng::Vec2 land(const Placement& p, float x, float y) {
    const float kPi = 3.14159265f;
    float h = p.rotationH * kPi / 180, v = p.rotationV * kPi / 180;
    float dx = (x - p.anchor.x * 20) * p.scaleX, dy = (y - p.anchor.y * 10) * p.scaleY;
    return {p.position.x + dx * std::cos(h) + dy * std::sin(v),
            p.position.y - dx * std::sin(h) + dy * std::cos(v)};
}

class SpritePixels : public PixelTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(SpritePixels, LandWhereTheTransformSays) {
    const Placement& p = GetParam();
    eng::Scene* s = scene();
    eng::Sprite* sprite = eng::Sprite::create(picture("halves.png", 20, 10, kRed, kGreen));
    sprite->setAnchorPoint(p.anchor);
    sprite->setPosition(p.position);
    sprite->setScaleX(p.scaleX);
    sprite->setScaleY(p.scaleY);
    sprite->setRotationH(p.rotationH);
    sprite->setRotationV(p.rotationV);
    sprite->setOpacity(p.opacity);
    s->addChild(sprite);
    Frame frame = draw(s);

    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (eng::Vec2 corner : {land(p, 0, 0), land(p, 20, 0), land(p, 0, 10), land(p, 20, 10)}) {
        minX = std::min(minX, corner.x), maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y), maxY = std::max(maxY, corner.y);
    }
    Frame::Box box = frame.boxWhere([](Rgba c) { return c.r > 8 || c.g > 8 || c.b > 8; });
    EXPECT_NEAR(box.minX, minX, 1.01) << p.name;
    EXPECT_NEAR(box.maxX, maxX, 1.01) << p.name;
    EXPECT_NEAR(box.minY, minY, 1.01) << p.name;
    EXPECT_NEAR(box.maxY, maxY, 1.01) << p.name;

    // The left half of the picture is red and the right half green, wherever they have turned.
    int level = static_cast<int>(std::lround(p.opacity));
    eng::Vec2 left = land(p, 5, 5), right = land(p, 15, 5);
    Rgba l = frame.at(static_cast<int>(left.x), static_cast<int>(left.y));
    Rgba r = frame.at(static_cast<int>(right.x), static_cast<int>(right.y));
    EXPECT_NEAR(l.r, level, 2) << p.name;
    EXPECT_LE(l.g, 2) << p.name;
    EXPECT_NEAR(r.g, level, 2) << p.name;
    EXPECT_LE(r.r, 2) << p.name;
}

INSTANTIATE_TEST_SUITE_P(
    Placements, SpritePixels,
    ::testing::Values(Placement{"centred", {0.5f, 0.5f}, {80, 60}, 1, 1, 0, 0, 255},
                      Placement{"anchorLowerLeft", {0, 0}, {10, 20}, 1, 1, 0, 0, 255},
                      Placement{"anchorUpperRightScaled", {1, 1}, {150, 110}, 2, 2, 0, 0, 255},
                      Placement{"perAxisScale", {0.5f, 0.5f}, {80, 60}, 3, 2, 0, 0, 255},
                      Placement{"rotatedClockwise90", {0.5f, 0.5f}, {80, 60}, 2, 2, 90, 90, 255},
                      Placement{"rotated30", {0.5f, 0.5f}, {80, 60}, 3, 3, 30, 30, 255},
                      Placement{"horizontalAxisOnly", {0.5f, 0.5f}, {80, 60}, 3, 3, 30, 0, 255},
                      Placement{"verticalAxisOnly", {0.5f, 0.5f}, {80, 60}, 3, 3, 0, -35, 255},
                      Placement{"halfOpaque", {0.5f, 0.5f}, {80, 60}, 2, 2, 0, 0, 128}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PixelTest, ChildrenDrawInTheirParentsSpace) {
    eng::Scene* s = scene();
    eng::Node* parent = eng::Node::create();
    parent->setPosition(40, 30);
    parent->setScale(2);
    eng::Sprite* child = eng::Sprite::create(picture("red.png", 20, 10, kRed));
    child->setAnchorPoint({0, 0});
    child->setPosition(5, 5);
    parent->addChild(child);
    s->addChild(parent);
    Frame::Box box = draw(s).boxOf(kRed);
    EXPECT_EQ(box.minX, 50);
    EXPECT_EQ(box.maxX, 90);
    EXPECT_EQ(box.minY, 40);
    EXPECT_EQ(box.maxY, 60);
    EXPECT_EQ(box.count, 40 * 20);
}

TEST_F(PixelTest, LabelDrawsDarkTextInsideItsBox) {
    std::filesystem::create_directories(assets_ / "fonts");
    std::filesystem::copy_file(TALVORINDA_FONT, assets_ / "fonts/book.ttf");
    eng::Scene* s = scene();
    eng::Sprite* paper = eng::Sprite::create(picture("white.png", 16, 12, {255, 255, 255}));
    paper->setAnchorPoint({0, 0});
    paper->setScale(10);
    s->addChild(paper);
    eng::Label* label = eng::Label::create("Hola", "fonts/book.ttf", 40);
    label->setColor({20, 20, 40});
    label->setPosition(80, 60);
    s->addChild(label);
    Frame frame = draw(s);

    // Dark ink, enough of it to be letters, and none outside the label's box.
    eng::Rect box = label->boundingBox();
    ASSERT_GT(box.size.width, 40);
    ASSERT_GT(box.size.height, 20);
    Frame::Box ink = frame.boxWhere([](Rgba c) { return c.r < 128 && c.g < 128; });
    EXPECT_GT(ink.count, 150);
    EXPECT_GE(ink.minX, std::floor(box.minX()) - 1);
    EXPECT_LE(ink.maxX, std::ceil(box.maxX()) + 1);
    EXPECT_GE(ink.minY, std::floor(box.minY()) - 1);
    EXPECT_LE(ink.maxY, std::ceil(box.maxY()) + 1);
    EXPECT_GT(ink.maxX - ink.minX, box.size.width / 2);
    // Around the letters the paper shows through: the text's picture is not drawn as opaque.
    for (auto [x, y] : {std::pair{box.minX() + 1, box.minY() + 1},
                        {box.maxX() - 2, box.minY() + 1},
                        {box.minX() + 1, box.maxY() - 2},
                        {box.maxX() - 2, box.maxY() - 2}})
        EXPECT_GT(frame.at(static_cast<int>(x), static_cast<int>(y)).r, 240) << x << "," << y;
}

// A picture that cannot be read shows the checkered placeholder in its place: absent files at the
// placeholder's own size, a file whose header reads but whose data is broken at the header's size.
TEST_F(PixelTest, UnreadablePicturesShowThePlaceholder) {
    picture("broken.png", 24, 16, kRed);
    auto file = assets_ / "broken.png";
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 14);

    eng::Scene* s = scene();
    eng::Sprite* missing = eng::Sprite::create("nowhere/missing.png");
    missing->setAnchorPoint({0, 0});
    missing->setPosition(10, 10);
    eng::Sprite* broken = eng::Sprite::create("broken.png");
    broken->setAnchorPoint({0, 0});
    broken->setPosition(100, 20);
    s->addChild(missing);
    s->addChild(broken);
    Frame frame = draw(s);

    const Rgba kMagenta{200, 0, 200}, kWhite{255, 255, 255};
    struct Case {
        eng::Sprite* sprite;
        int x, y, w, h;
    };
    for (Case c : {Case{missing, 10, 10, 64, 64}, Case{broken, 100, 20, 24, 16}}) {
        EXPECT_TRUE(c.sprite->texture()->isPlaceholder()) << c.sprite->picturePath();
        int magenta = 0, white = 0, other = 0;
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x) {
                Rgba p = frame.at(x, y);
                auto near = [&](Rgba q) {
                    return std::abs(p.r - q.r) < 40 && std::abs(p.g - q.g) < 40 &&
                           std::abs(p.b - q.b) < 40;
                };
                (near(kMagenta) ? magenta : near(kWhite) ? white : other)++;
            }
        EXPECT_GT(magenta, c.w * c.h / 4) << c.sprite->picturePath();
        EXPECT_GT(white, c.w * c.h / 4) << c.sprite->picturePath();
    }
    // Turning into the placeholder while being uploaded must not leave a stale version behind.
    renderer_->renderFrame(s, nullptr);
    EXPECT_EQ(renderer_->lastFrameStats().uploads, 0);
}

}  // namespace
}  // namespace pixels
