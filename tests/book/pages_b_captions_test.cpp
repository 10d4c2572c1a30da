// The captions of pages 13 to 19 and 23 to 27 as each page shows them in each language: the
// number of lines sets the strip's height, a leading blank is part of the book's text, and every
// line must fit across the window.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/flags.h"
#include "book/pages_b_timeline.h"
#include "engine/scene/label.h"

namespace talvorinda::test {
namespace {

struct CaptionCase {
    int page;
    int lines[2];          // English, Spanish
    bool leadingBlank[2];
};

const CaptionCase kCaptions[] = {
    {13, {3, 3}, {true, true}},   {14, {2, 2}, {true, false}},  {15, {2, 2}, {false, false}},
    {16, {2, 2}, {false, false}}, {17, {2, 2}, {false, false}}, {18, {3, 2}, {false, false}},
    {19, {3, 3}, {false, false}}, {23, {3, 2}, {false, false}}, {24, {3, 3}, {false, false}},
    {25, {2, 1}, {false, false}}, {26, {2, 2}, {false, false}}, {27, {3, 3}, {false, false}},
};

TEST(PagesBCaptions, LinesAndLeadingBlanks) {
    const Window window{800, 600};
    for (const CaptionCase& c : kCaptions) {
        for (int language : {0, 1}) {
            SCOPED_TRACE("page " + std::to_string(c.page) + (language ? " es" : " en"));
            runner::Session session(sessionAt(window));
            _IDIOMA = language;
            ASSERT_TRUE(session.open(c.page));
            auto* label = dynamic_cast<eng::Label*>(findNamed(pageLayer(), "captionLabel"));
            ASSERT_NE(label, nullptr);
            const std::string& text = label->text();
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n') + 1, c.lines[language]) << text;
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text.front() == ' ', c.leadingBlank[language]) << text;
            EXPECT_NE(text.back(), '\n');
            EXPECT_LE(label->boundingBox().size.width, window.w) << text;
        }
    }
}

}  // namespace
}  // namespace talvorinda::test
