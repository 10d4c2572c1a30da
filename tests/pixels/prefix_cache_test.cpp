// The prefix cache: a frame's still leading draw calls are kept once they have stood still, later
// frames drawn in part copy them, and a change among them is never shown from the stale copy.
#include <gtest/gtest.h>

#include "engine/render/still_prefix.h"
#include "pixel_fixture.h"

namespace pixels {
namespace {

constexpr Rgba kBlue{0, 0, 255}, kGreen{0, 255, 0}, kRed{255, 0, 0}, kYellow{255, 255, 0},
    kWhite{255, 255, 255};

eng::Image filled(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    eng::Image image;
    image.width = image.height = 2;
    for (int i = 0; i < 4; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    return image;
}

// A command counts as still once it has drawn alike for kFrames frames; a change in it (its
// vertices, its picture's version) starts its count again, and the counts of those after it.
TEST(StillPrefix, CountsTheLeadingCommandsDrawnAlike) {
    eng::Texture* a = eng::Texture::fromImage(filled(255, 0, 0));
    eng::Texture* b = eng::Texture::fromImage(filled(0, 255, 0));
    a->retain();
    b->retain();
    auto list = [&](float x, float y) {
        eng::DrawList l;
        const eng::QuadVertex first[4] = {{0, 0, 0, 1}, {4, 0, 1, 1}, {0, 4, 0, 0}, {4, 4, 1, 0}};
        const eng::QuadVertex second[4] = {
            {x, y, 0, 1}, {x + 4, y, 1, 1}, {x, y + 4, 0, 0}, {x + 4, y + 4, 1, 0}};
        const eng::QuadVertex third[4] = {
            {9, 9, 0, 1}, {13, 9, 1, 1}, {9, 13, 0, 0}, {13, 13, 1, 0}};
        l.addQuad(a, eng::BlendMode::Premultiplied, first);
        l.addQuad(b, eng::BlendMode::Premultiplied, second);
        l.addQuad(a, eng::BlendMode::Premultiplied, third);
        return l;
    };
    eng::StillPrefix still;
    const int k = eng::StillPrefix::kFrames;
    for (int f = 0; f < k; ++f) still.update(list(5, 5));
    EXPECT_EQ(still.stillCommands(), 0u) << "alike for fewer than kFrames frames";
    still.update(list(5, 5));
    EXPECT_EQ(still.stillCommands(), 3u);
    still.update(list(6, 5));
    EXPECT_EQ(still.stillCommands(), 1u) << "the second command moved";
    for (int f = 0; f < k; ++f) still.update(list(6, 5));
    EXPECT_EQ(still.stillCommands(), 3u);
    b->setImage(filled(0, 0, 255));
    still.update(list(6, 5));
    EXPECT_EQ(still.stillCommands(), 1u) << "the second command's picture changed";
    still.forget();
    still.update(list(6, 5));
    EXPECT_EQ(still.stillCommands(), 0u) << "forgotten";
    a->release();
    b->release();
}

class PrefixCache : public PixelTest {
  protected:
    PrefixCache() {
        width_ = 480;
        height_ = 320;
    }
    // One frame drawn in part into the surface (which holds the last one), then drawn whole over
    // it: the two must be the same.
    void expectPartialEqualsWhole(eng::Scene* s, const std::string& what) {
        renderer_->planFrame(s, nullptr, 1);
        renderer_->drawPlanned();
        stats_ = renderer_->lastFrameStats();
        Frame partial{gl_->readPixels()};
        Frame whole = draw(s);
        EXPECT_EQ(partial.maxDifference(whole), 0) << what;
    }
    eng::FrameStats stats_;
};

// An opaque background and a translucent layer over the whole window (two screens of pixels), a
// mark and a dot, then a spark that moves every frame: once the first four have stood still a frame
// drawn whole keeps them, and the frames after copy them. When the dot moves the copy is stale:
// it is not used, and the pixels stay the whole frame's.
TEST_F(PrefixCache, CopiesWhatStandsStillAndNeverAStaleCopy) {
    eng::Scene* s = scene();
    auto add = [&](const char* file, Rgba colour, float scale, float x, float y) {
        eng::Sprite* sprite = eng::Sprite::create(picture(file, 8, 8, colour));
        sprite->setAnchorPoint({0, 0});
        sprite->setScale(scale);
        sprite->setPosition(x, y);
        s->addChild(sprite);
        return sprite;
    };
    add("blue.png", kBlue, 60, 0, 0);
    add("green.png", kGreen, 60, 0, 0)->setOpacity(128);
    add("white.png", kWhite, 2, 60, 36);  // under the spark's way: a misplaced copy shows
    eng::Sprite* dot = add("yellow.png", kYellow, 2, 400, 250);
    eng::Sprite* spark = add("red.png", kRed, 2, 40, 40);
    draw(s);
    int kept = 0, copied = 0;
    for (int f = 1; f <= 3 * eng::StillPrefix::kFrames; ++f) {
        spark->setPosition(40 + 5 * static_cast<float>(f), 40);
        expectPartialEqualsWhole(s, "frame " + std::to_string(f));
        kept += stats_.prefixKept;
        copied += stats_.prefixCalls == 4;
    }
    EXPECT_EQ(kept, 1);
    EXPECT_GT(copied, eng::StillPrefix::kFrames);
    EXPECT_EQ(renderer_->prefixCacheCalls(), 4u);
    // The dot moves with the spark: what the cache holds of it is stale.
    dot->setPosition(380, 250);
    spark->setPosition(30, 60);
    expectPartialEqualsWhole(s, "the dot moved");
    EXPECT_EQ(stats_.prefixCalls, 0);
}

}  // namespace
}  // namespace pixels
