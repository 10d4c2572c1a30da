// A label's content size with the book's real font: the width counts leading and trailing blanks,
// the height is the number of lines times the line height. Missing or broken fonts still give a
// sensible size, with one log line and one event; a font that lacks some characters of a text
// says how many, once. Labels of the same text share its picture, and one built unseen makes it at
// once, for the look ahead to hold.
#include "engine/scene/label.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/unseen_build.h"
#include "engine/image/font.h"
#include "engine/image/text_pictures.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/draw_list.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

constexpr const char* kBookFont = "fonts/Little School.ttf";

class LabelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousRoot_ = assetRoot();
        setAssetRoot(ENGINE_TEST_ASSETS);
        previousSink_ =
            setLogSink([this](LogLevel, const std::string& line) { logs_.push_back(line); });
        Director::instance().reset();
        Director::instance().setWinSize({480, 320});
    }
    void TearDown() override {
        Director::instance().reset();
        setLogSink(previousSink_);
        setAssetRoot(previousRoot_);
    }

    static Size sizeOf(const std::string& text, const std::string& font = kBookFont,
                       float points = 32) {
        RefPtr<Label> label(Label::create(text, font, points));
        return label->contentSize();
    }

    std::string previousRoot_;
    LogSink previousSink_;
    std::vector<std::string> logs_;
    EventRecorder events_;
};

TEST_F(LabelTest, WidthCountsLeadingAndTrailingBlanks) {
    ASSERT_TRUE(layoutText("a", kBookFont, 32).fontLoaded) << "the book's font must load";
    const float a = sizeOf("a").width, blank = sizeOf(" ").width;
    ASSERT_GT(a, 0);
    ASSERT_GT(blank, 0);
    // Widths are rounded up to whole points, so sums may differ by a point per rounding.
    struct Case {
        const char* text;
        float blanks;
    };
    const std::vector<Case> cases = {{" a", 1}, {"a ", 1}, {" a ", 2}, {"   a   ", 6}};
    for (const Case& c : cases) {
        float width = sizeOf(c.text).width;
        EXPECT_GT(width, a) << '"' << c.text << '"';
        EXPECT_NEAR(width, a + c.blanks * blank, c.blanks + 1) << '"' << c.text << '"';
    }
    EXPECT_NEAR(sizeOf("  ").width, 2 * blank, 1);
    EXPECT_TRUE(logs_.empty());
}

TEST_F(LabelTest, HeightIsLinesTimesLineHeightAndWidthTheWidestLine) {
    const float line = layoutText("a", kBookFont, 32).lineHeight;
    EXPECT_GE(line, 32);
    EXPECT_LE(line, 64);
    struct Case {
        const char* text;
        int lines;
        const char* widest;
    };
    const std::vector<Case> cases = {
        {"a", 1, "a"},           {"Hola, amigos", 1, "Hola, amigos"},
        {"ab\nabcd", 2, "abcd"}, {"abcd\nab\nñá", 3, "abcd"},
        {"a\n\nb", 3, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Size size = sizeOf(c.text);
        EXPECT_FLOAT_EQ(size.height, line * c.lines);
        EXPECT_FLOAT_EQ(size.width, sizeOf(c.widest).width);
    }

    RefPtr<Label> label(Label::create("a", kBookFont, 32));
    label->setText("a\nlonger line");
    EXPECT_EQ(label->contentSize(), sizeOf("a\nlonger line"))
        << "a change of text is measured again";
}

TEST_F(LabelTest, AMissingOrBrokenFontStillGivesASensibleSize) {
    // The engine logs a font's problem once per process, so each run uses names of its own.
    static int run = 0;
    const std::string suffix = std::to_string(getpid()) + "-" + std::to_string(++run);
    const std::string absent = "fonts/absent-" + suffix + ".ttf",
                      broken = "fonts/broken-" + suffix + ".ttf";
    const fs::path dir = fs::temp_directory_path() / ("label_test." + suffix);
    fs::create_directories(dir / "fonts");
    std::ofstream(dir / broken, std::ios::binary) << "not a font at all, just text";
    setAssetRoot(dir.string());

    struct Case {
        std::string font;
        const char* kind;
    };
    const std::vector<Case> cases = {{absent, "asset.missing"}, {broken, "asset.corrupt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        logs_.clear();
        events_.clear();
        Size hello = sizeOf("hello", c.font, 20);
        EXPECT_GT(hello.height, 0);
        EXPECT_GT(hello.width, sizeOf("hi", c.font, 20).width);
        EXPECT_GT(sizeOf(" hi ", c.font, 20).width, sizeOf("hi", c.font, 20).width);
        EXPECT_FLOAT_EQ(sizeOf("a\nb", c.font, 20).height, 2 * hello.height);
        ASSERT_EQ(logs_.size(), 1u) << "one line for the font, however often it is used";
        EXPECT_NE(logs_[0].find(c.font), std::string::npos) << logs_[0];
        auto problems = events_.ofKind(c.kind);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0]["path"], c.font);
    }
    fs::remove_all(dir);
}

TEST_F(LabelTest, AFontThatLacksCharactersSaysHowManyOnce) {
    // Reported once per font and process: start from a fresh font library.
    releaseFonts();
    // Latin letters and accents are the font's; these ideographs are not (one of them twice).
    RefPtr<Label> label(Label::create("año \u6f22\u5b57\u6f22", kBookFont, 20));
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find(kBookFont), std::string::npos) << logs_[0];
    EXPECT_NE(logs_[0].find("lacks 2 characters"), std::string::npos) << logs_[0];
    label->setText("\u4e2d and \u6587");
    RefPtr<Label> other(Label::create("\u6f22", kBookFont, 30));
    EXPECT_EQ(logs_.size(), 1u) << "one line for the font";
    EXPECT_TRUE(events_.events().empty()) << "the font itself is fine";

    logs_.clear();
    RefPtr<Label> whole(Label::create("¡Érase una vez! ¿Año? ü", kBookFont, 20));
    EXPECT_TRUE(logs_.empty());
    releaseFonts();
    RefPtr<Label> fresh(Label::create("¡Érase una vez! ¿Año? ü", kBookFont, 20));
    EXPECT_TRUE(logs_.empty()) << "a font with every character of the text says nothing";
}

// The picture a label draws with, made when first drawn unless it has one already.
const Texture* pictureOf(Label* label) {
    DrawList list;
    label->draw(list, Affine{});
    return label->texture();
}

TEST_F(LabelTest, ALabelBuiltUnseenMakesItsPictureForTheLookAheadAndLaterLabelsShareIt) {
    TextureCache& cache = TextureCache::instance();
    cache.startRecording();
    RefPtr<Label> unseen;
    {
        UnseenBuild build;
        unseen = RefPtr<Label>(Label::create("Érase una vez", kBookFont, 40));
    }
    std::vector<RefPtr<Texture>> recorded = cache.stopRecording();
    ASSERT_NE(unseen->texture(), nullptr) << "made while built unseen";
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].get(), unseen->texture());

    RefPtr<Label> shown(Label::create("Érase una vez", kBookFont, 40));
    EXPECT_EQ(pictureOf(shown.get()), unseen->texture()) << "the same text, font and size";
    EXPECT_EQ(shown->contentSize(), unseen->contentSize());
    // Anything that changes the pixels is another picture; a new text leaves the old one as it was.
    RefPtr<Label> larger(Label::create("Érase una vez", kBookFont, 41));
    EXPECT_NE(pictureOf(larger.get()), unseen->texture());
    const float cap = maxLineHeight();
    setMaxLineHeight(1.0f);
    RefPtr<Label> capped(Label::create("Érase una vez", kBookFont, 40));
    EXPECT_NE(pictureOf(capped.get()), unseen->texture());
    setMaxLineHeight(cap);
    const Size before = unseen->texture()->size();
    const unsigned version = unseen->texture()->version();
    shown->setText("Érase");
    EXPECT_NE(pictureOf(shown.get()), unseen->texture());
    EXPECT_EQ(unseen->texture()->size(), before);
    EXPECT_EQ(unseen->texture()->version(), version);

    // Held only while a label or the look ahead holds it: the next picture made lets the first
    // one go, and keeps those of the labels larger, capped, shown and next.
    unseen = RefPtr<Label>();
    recorded.clear();
    AutoreleasePool::instance().drain();
    RefPtr<Label> next(Label::create("y colorín colorado", kBookFont, 40));
    pictureOf(next.get());
    EXPECT_EQ(TextPictures::instance().size(), 4u);
}

}  // namespace
