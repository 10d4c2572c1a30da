// The captions of pages 1 to 12: how many lines each has in each language and which begin with a
// blank (the caption strip follows the label's height, so both are part of the layout), and that
// each page shows the caption of the chosen language laid out on that many lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/flags.h"
#include "book/pages_a_probe.h"
#include "engine/scene/label.h"
#include "screens/screen_registry.h"

namespace talvorinda {
namespace {

struct CaptionCase {
    int page;
    int englishLines, spanishLines;
    bool englishBlank, spanishBlank;  // begins with a blank
};

const CaptionCase kCaptionCases[] = {
    {1, 3, 3, true, true},    {2, 2, 2, false, false},  {3, 3, 3, false, false},
    {4, 1, 2, false, false},  {5, 3, 3, false, false},  {6, 3, 3, false, false},
    {7, 3, 3, false, true},   {8, 2, 2, false, false},  {9, 3, 2, false, false},
    {10, 3, 3, false, false}, {11, 3, 2, false, false}, {12, 2, 2, true, true},
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

void expectCaption(const std::string& text, int lines, bool blank) {
    SCOPED_TRACE(text);
    const std::vector<std::string> split = linesOf(text);
    EXPECT_EQ(static_cast<int>(split.size()), lines);
    // An empty or blank-only line would keep the count and still change the strip.
    for (const std::string& line : split)
        EXPECT_NE(line.find_first_not_of(' '), std::string::npos) << "empty line";
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front() == ' ', blank);
}

TEST(PagesOneToTwelveCaptions, LineCountsAndLeadingBlanks) {
    for (const CaptionCase& c : kCaptionCases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        const PageCaptions captions = captionsOf(c.page);
        expectCaption(captions.english, c.englishLines, c.englishBlank);
        expectCaption(captions.spanish, c.spanishLines, c.spanishBlank);
        EXPECT_NE(captions.english, captions.spanish);
    }
}

TEST(PagesOneToTwelveCaptions, EachPageShowsItsLanguageOnThatManyLines) {
    // Every caption is laid out at one font size, so each line adds the same height.
    std::vector<double> lineHeights;
    for (int language : {0, 1}) {
        for (const CaptionCase& c : kCaptionCases) {
            SCOPED_TRACE("page " + std::to_string(c.page) + " language " +
                         std::to_string(language));
            const std::unique_ptr<runner::Session> session = booktest::boot(1024, 768);
            _IDIOMA = language;
            ASSERT_TRUE(session->open(c.page));
            auto* label =
                dynamic_cast<eng::Label*>(booktest::named(booktest::screen(), "captionLabel"));
            ASSERT_NE(label, nullptr);
            const PageCaptions captions = captionsOf(c.page);
            EXPECT_EQ(label->text(), language == 0 ? captions.english : captions.spanish);
            const int lines = language == 0 ? c.englishLines : c.spanishLines;
            lineHeights.push_back(label->contentSize().height / lines);
        }
    }
    const auto [low, high] = std::minmax_element(lineHeights.begin(), lineHeights.end());
    EXPECT_GT(*low, 0);
    EXPECT_NEAR(*low, *high, 0.5);
}

}  // namespace
}  // namespace talvorinda
