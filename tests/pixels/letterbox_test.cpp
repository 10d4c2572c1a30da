// The letterbox: the book keeps its size and shape on any surface, and a touch on
// the surface lands on the book point under it, or nowhere when it falls on a bar.
#include "engine/render/letterbox.h"

#include <gtest/gtest.h>

namespace {

using eng::Letterbox;

TEST(Letterbox, FitsCentredAndMapsTouchesBack) {
    struct Case {
        const char* name;
        int drawableW, drawableH;
        int x, y, w, h;        // the box, GL lower-left origin
        float touchX, touchY;  // drawable pixels from the upper left
        bool lands;
        float bookX, bookY;
    };
    const Case cases[] = {
        {"same size", 640, 400, 0, 0, 640, 400, 10, 20, true, 10, 20},
        {"wider: bars left and right", 1000, 400, 180, 0, 640, 400, 180, 0, true, 0, 0},
        {"wider, far corner", 1000, 400, 180, 0, 640, 400, 820, 400, true, 640, 400},
        {"wider, on the left bar", 1000, 400, 180, 0, 640, 400, 100, 200, false, 0, 0},
        {"taller: bars above and below", 640, 800, 0, 200, 640, 400, 320, 400, true, 320, 200},
        {"taller, on the top bar", 640, 800, 0, 200, 640, 400, 320, 100, false, 0, 0},
        {"twice the size", 1280, 800, 0, 0, 1280, 800, 640, 400, true, 320, 200},
        {"full screen 1920x1080", 1920, 1080, 96, 0, 1728, 1080, 960, 540, true, 320, 200},
    };
    for (const Case& c : cases) {
        Letterbox box = Letterbox::fit(640, 400, c.drawableW, c.drawableH);
        EXPECT_EQ(box.x, c.x) << c.name;
        EXPECT_EQ(box.y, c.y) << c.name;
        EXPECT_EQ(box.width, c.w) << c.name;
        EXPECT_EQ(box.height, c.h) << c.name;
        auto p = box.toContent(c.touchX, c.touchY);
        ASSERT_EQ(p.has_value(), c.lands) << c.name;
        if (!p) continue;
        EXPECT_NEAR(p->x, c.bookX, 0.01) << c.name;
        EXPECT_NEAR(p->y, c.bookY, 0.01) << c.name;
    }
}

TEST(Letterbox, TouchUnderWayIsKeptInsideTheBook) {
    Letterbox box = Letterbox::fit(640, 400, 1000, 400);
    auto p = box.toContent(50, 500, true);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 0);
    EXPECT_EQ(p->y, 400);
}

}  // namespace
