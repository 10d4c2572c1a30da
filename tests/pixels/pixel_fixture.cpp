/*
 * Gives each test its own headless GL context, renderer and temporary asset folder, and compares
 * the frames it draws. SetUp points the asset root at that folder before a test writes pictures
 * there, so sprites find them by the relative name that `picture` returns. `draw` renders a scene
 * and reads the pixels back into a Frame, whose helpers then look up and compare colours.
 */
#include "pixel_fixture.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/asset_path.h"
#include "engine/image/texture_cache.h"

namespace pixels {

Rgba Frame::at(int x, int y) const {
    // Rows are stored top first, so y is flipped: in a frame 120 high, y = 0 reads row 119. Both x
    // and y must lie inside the image.
    const std::uint8_t* p =
        &image.rgba[(static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Frame::Box Frame::boxOf(Rgba colour, int tolerance) const {
    return boxWhere([&](Rgba c) {
        // Alpha is ignored and the bound is inclusive: with tolerance 8, a red of 247 matches 255
        // and 246 does not.
        return std::abs(c.r - colour.r) <= tolerance && std::abs(c.g - colour.g) <= tolerance &&
               std::abs(c.b - colour.b) <= tolerance;
    });
}

int Frame::maxDifference(const Frame& other) const {
    // Channels differ by at most 255, so 256 can only mean buffers of unequal size.
    if (image.rgba.size() != other.image.rgba.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < image.rgba.size(); ++i)
        worst = std::max(worst, std::abs(image.rgba[i] - other.image.rgba[i]));
    return worst;
}

void PixelTest::SetUp() {
    // TearDown still runs after a skip, with `assets_` empty and no context or renderer.
    if (!eng::HeadlessGl::available()) GTEST_SKIP() << "no headless GL context on this machine";
    char pattern[] = "/tmp/pixels-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    assets_ = pattern;
    eng::setAssetRoot(assets_.string());
    eng::Director::instance().reset();
    eng::Director::instance().setWinSize({static_cast<float>(width_), static_cast<float>(height_)});
    gl_ = eng::HeadlessGl::create(width_, height_);
    ASSERT_TRUE(gl_);
    renderer_ = std::make_unique<eng::GlRenderer>();
    renderer_->setSurfaceSize(width_, height_);
    renderer_->setScreenFramebuffer(gl_->framebuffer());
    renderer_->restoreDefaults();
}

void PixelTest::TearDown() {
    eng::Director::instance().reset();
    eng::TextureCache::instance().clear();
    eng::AutoreleasePool::instance().drain();
    // The renderer goes while the context it draws with still exists.
    renderer_.reset();
    gl_.reset();
    if (!assets_.empty()) std::filesystem::remove_all(assets_);
}

std::string PixelTest::picture(const std::string& name, int w, int h, Rgba left, Rgba right) {
    eng::Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // An odd width gives the right half the extra column: of 5, columns 0 and 1 are left.
            Rgba c = x < w / 2 ? left : right;
            std::uint8_t* p = &image.rgba[(static_cast<size_t>(y) * w + x) * 4];
            // Colours are stored premultiplied, rounding down: 200 at alpha 160 becomes 125.
            p[0] = static_cast<std::uint8_t>(c.r * c.a / 255);
            p[1] = static_cast<std::uint8_t>(c.g * c.a / 255);
            p[2] = static_cast<std::uint8_t>(c.b * c.a / 255);
            p[3] = static_cast<std::uint8_t>(c.a);
        }
    std::filesystem::create_directories((assets_ / name).parent_path());
    EXPECT_TRUE(eng::writePng((assets_ / name).string(), image));
    return name;
}

eng::Scene* PixelTest::scene() {
    eng::Scene* s = eng::Scene::create();
    s->onEnter();
    // Kept by the test's frame until the pool drains in TearDown.
    return s;
}

Frame PixelTest::draw(eng::Scene* running, const eng::Transition* transition) {
    renderer_->renderFrame(running, transition);
    return {renderer_->readPixels()};
}

}  // namespace pixels
