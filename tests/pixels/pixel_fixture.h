// A headless GL context, a renderer and a fresh director for each test, with tiny PNG fixtures
// written into a temporary asset folder. Pixel helpers speak in window points from the lower left,
// as the scenes do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/image/image.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/headless_gl.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"

namespace pixels {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
};

// A drawn frame, read back; `at` takes window points from the lower left.
struct Frame {
    eng::Image image;
    Rgba at(int x, int y) const;
    // The box (in window points, [minX, maxX) × [minY, maxY)) of pixels whose colour is near
    // `colour`.
    struct Box {
        int minX = 0, minY = 0, maxX = 0, maxY = 0;
        int count = 0;
    };
    Box boxOf(Rgba colour, int tolerance = 8) const;
    template <class Pred>
    Box boxWhere(Pred pred) const {
        Box box{image.width, image.height, 0, 0, 0};
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                if (!pred(at(x, y))) continue;
                box.minX = std::min(box.minX, x);
                box.minY = std::min(box.minY, y);
                box.maxX = std::max(box.maxX, x + 1);
                box.maxY = std::max(box.maxY, y + 1);
                ++box.count;
            }
        return box;
    }
    bool operator==(const Frame& other) const { return image.rgba == other.image.rgba; }
    // The largest difference of any channel of any pixel.
    int maxDifference(const Frame& other) const;
};

class PixelTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    // The window of this fixture; a derived fixture may set another before SetUp.
    int width_ = kWidth, height_ = kHeight;

    void SetUp() override;
    void TearDown() override;

    // A picture of one colour, or of two halves (left, right), in the temporary asset folder.
    std::string picture(const std::string& name, int w, int h, Rgba left, Rgba right);
    std::string picture(const std::string& name, int w, int h, Rgba colour) {
        return picture(name, w, h, colour, colour);
    }
    // An empty running scene of the window's size.
    eng::Scene* scene();
    // Draws `running` (and `transition`) and reads the frame back.
    Frame draw(eng::Scene* running, const eng::Transition* transition = nullptr);

    std::filesystem::path assets_;
    std::unique_ptr<eng::HeadlessGl> gl_;
    std::unique_ptr<eng::GlRenderer> renderer_;
};

}  // namespace pixels
