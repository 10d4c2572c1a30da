// A label's lit range: drawn from the same picture in a second colour, so the other words keep
// their colour and no letter moves. Ink that reaches past a capped line (an accent) is drawn
// whole, lit or not, while the label keeps its laid-out size.
#include <cmath>

#include "engine/image/font.h"
#include "engine/scene/label.h"
#include "pixel_fixture.h"

namespace pixels {
namespace {

class LitLabelTest : public PixelTest {
  protected:
    // `text` in black on white paper, in the book's font; `lit` lights a range or nothing.
    Frame drawText(const std::string& text, float size, eng::Vec2 at,
                   std::optional<eng::CharRange> lit) {
        useBookFont();
        eng::Scene* s = scene();
        eng::Sprite* paper = eng::Sprite::create(picture("white.png", 16, 12, {255, 255, 255}));
        paper->setAnchorPoint({0, 0});
        paper->setScale(10);
        s->addChild(paper);
        label_ = eng::Label::create(text, "fonts/book.ttf", size);
        label_->setColor({0, 0, 0});
        label_->setLitColor({0, 0, 255});
        label_->setPosition(at.x, at.y);
        label_->setLit(lit);
        s->addChild(label_);
        return draw(s);
    }
    void useBookFont() {
        std::filesystem::create_directories(assets_ / "fonts");
        std::filesystem::copy_file(TALVORINDA_FONT, assets_ / "fonts/book.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Two lines in the middle.
    Frame drawText(std::optional<eng::CharRange> lit) {
        return drawText("ab cd ef\ngh ij", 22, {80, 60}, lit);
    }
    eng::Label* label_ = nullptr;
};

bool inked(Rgba c) { return c.r < 200 || c.g < 200 || c.b < 200; }
bool blue(Rgba c) { return c.b > c.r + 60 && c.b > c.g + 60; }

TEST_F(LitLabelTest, TheLitWordAloneChangesColourAndNothingMoves) {
    Frame plain = drawText(std::nullopt);
    eng::Size size = label_->contentSize();
    Frame lit = drawText(eng::CharRange{3, 4});  // "cd"
    EXPECT_EQ(label_->contentSize().width, size.width);
    EXPECT_EQ(label_->contentSize().height, size.height);

    // The same ink at the same pixels: only its colour differs, towards blue, and only at the word.
    Frame::Box blueInk = lit.boxWhere(blue);
    ASSERT_GT(blueInk.count, 20);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgba a = plain.at(x, y), b = lit.at(x, y);
            ASSERT_EQ(inked(a), inked(b)) << x << "," << y;
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 3) continue;
            ASSERT_TRUE(b.b >= b.r && b.b >= b.g) << x << "," << y;
            ASSERT_TRUE(x >= blueInk.minX - 1 && x <= blueInk.maxX && y >= blueInk.minY - 1 &&
                        y <= blueInk.maxY)
                << x << "," << y;
        }
    // The blue ink is the middle word of the upper line: between the other two words' ink.
    Frame::Box all = plain.boxWhere(inked);
    EXPECT_GT(blueInk.minX, all.minX + 10);
    EXPECT_LT(blueInk.maxX, all.maxX - 10);
    EXPECT_GT(blueInk.minY, (all.minY + all.maxY) / 2 - 2);  // upper line: larger y from the bottom
    EXPECT_EQ(plain.boxWhere(blue).count, 0);
}

TEST_F(LitLabelTest, RangesThatDoNotFitTheTextLightNothing) {
    for (eng::CharRange bad :
         {eng::CharRange{-1, 2}, eng::CharRange{4, 3}, eng::CharRange{10, 14}}) {
        Frame frame = drawText(bad);
        EXPECT_FALSE(label_->lit().has_value()) << bad.first << ".." << bad.last;
        EXPECT_EQ(frame.boxWhere(blue).count, 0);
    }
    // The whole text (its line break included) lights every word; a new text lights nothing.
    Frame whole = drawText(eng::CharRange{0, 13});
    EXPECT_EQ(whole.boxWhere([](Rgba c) { return inked(c) && !blue(c) && c.b < 100; }).count, 0);
    label_->setText("ab");
    EXPECT_FALSE(label_->lit().has_value());
}

TEST_F(LitLabelTest, AccentsAboveACappedLineAreDrawnWholeAndTheSizeStaysTheLayouts) {
    useBookFont();
    const float previousCap = eng::maxLineHeight();
    // The ink of "Érase" as the font draws it with room to spare, and under the book's cap of
    // 1.3 em, where the acute reaches above the line. The label's lower left at (4, 8).
    auto drawE = [&](float cap, std::optional<eng::CharRange> lit, eng::Size* size) {
        eng::setMaxLineHeight(cap);
        const eng::Size laidOut = eng::layoutText("Érase", "fonts/book.ttf", 58).size;
        Frame frame = drawText("Érase", 58, {4 + laidOut.width / 2, 8 + laidOut.height / 2}, lit);
        *size = label_->contentSize();
        EXPECT_EQ(*size, laidOut);
        return frame;
    };
    eng::Size roomy, capped;
    const Frame natural = drawE(0, std::nullopt, &roomy);
    const Frame::Box whole = natural.boxWhere(inked);
    for (std::optional<eng::CharRange> lit :
         {std::optional<eng::CharRange>{}, std::optional<eng::CharRange>{eng::CharRange{0, 0}}}) {
        SCOPED_TRACE(lit ? "the É lit" : "nothing lit");
        const Frame frame = drawE(1.3f, lit, &capped);
        ASSERT_LT(capped.height, roomy.height);
        const Frame::Box box = frame.boxWhere(inked);
        EXPECT_GT(box.maxY, 8 + static_cast<int>(capped.height))
            << "the acute reaches above the line";
        ASSERT_EQ(box.maxX - box.minX, whole.maxX - whole.minX);
        ASSERT_EQ(box.maxY - box.minY, whole.maxY - whole.minY) << "nothing of the acute is cut";
        EXPECT_EQ(box.count, whole.count);
        for (int y = 0; y < box.maxY - box.minY; ++y)
            for (int x = 0; x < box.maxX - box.minX; ++x)
                ASSERT_EQ(inked(frame.at(box.minX + x, box.minY + y)),
                          inked(natural.at(whole.minX + x, whole.minY + y)))
                    << x << "," << y;
    }
    eng::setMaxLineHeight(previousCap);
}

}  // namespace
}  // namespace pixels
