/*
 * Has the library draw into an off-screen GL context and hands the pixels back as an image or a
 * PNG file. open leaves the context released, and frame makes it current only for its own draw and
 * read. recreate is the exception: its context stays current until release is called.
 */
#include "hosts/desktop/render/headless_screen.h"

#include "app/talvorinda.h"
#include "engine/image/decode_worker.h"
#include "engine/render/host_view.h"
#include "engine/scene/director.h"
#include "hosts/desktop/output_file.h"

namespace talvorinda::runner {

std::unique_ptr<HeadlessScreen> HeadlessScreen::open(int width, int height) {
    auto gl = eng::HeadlessGl::create(width, height);
    if (!gl) return nullptr;
    std::unique_ptr<HeadlessScreen> screen(new HeadlessScreen());
    screen->gl_ = std::move(gl);
    screen->gl_->release();
    return screen;
}

HeadlessScreen::~HeadlessScreen() = default;

eng::GlRenderer* HeadlessScreen::renderer() {
    // Null both when the director has no renderer and when it has one of another type; the cast
    // covers the two.
    auto* view = dynamic_cast<eng::HostView*>(eng::Director::instance().renderer());
    return view ? view->renderer() : nullptr;
}

void HeadlessScreen::recreate(int width, int height) {
    gl_->recreate(width, height);
    gl_->makeCurrent();
}

eng::Image HeadlessScreen::frame() {
    // What goes up ahead of need then does not depend on how far the picture worker got.
    eng::DecodeWorker::instance().waitUntilIdle();
    // Drawing and reading both need the context current, so the release comes last.
    gl_->makeCurrent();
    talvorinda_draw();
    eng::Image image = gl_->readPixels();
    gl_->release();
    return image;
}

bool HeadlessScreen::shot(const std::string& file, std::string& error) {
    if (!eng::Director::instance().runningScene()) {
        error = "nothing on the screen yet";
        return false;
    }
    return writePngFile(file, frame(), error);
}

}  // namespace talvorinda::runner
