#include "hosts/desktop/render/headless_screen.h"

#include "engine/director/director.h"

namespace talvorinda::runner {

// The renderer whose context is lost when the surface is re-created.
class HeadlessScreen::LosingRenderer : public eng::GlRenderer {
public:
    explicit LosingRenderer(eng::HeadlessGl& gl) : gl_(gl) { useSurface(); }
    void invalidateState() override {
        gl_.recreate(gl_.width(), gl_.height());
        useSurface();
        GlRenderer::invalidateState();
    }

private:
    void useSurface() {
        setSurfaceSize(gl_.width(), gl_.height());
        setScreenFramebuffer(gl_.framebuffer());
    }
    eng::HeadlessGl& gl_;
};

std::unique_ptr<HeadlessScreen> HeadlessScreen::open(int width, int height) {
    auto gl = eng::HeadlessGl::create(width, height);
    if (!gl) return nullptr;
    std::unique_ptr<HeadlessScreen> screen(new HeadlessScreen());
    screen->gl_ = std::move(gl);
    screen->renderer_ = std::make_unique<LosingRenderer>(*screen->gl_);
    screen->attach();
    return screen;
}

HeadlessScreen::~HeadlessScreen() {
    eng::Director& director = eng::Director::instance();
    if (director.renderer() == renderer_.get()) director.setRenderer(nullptr);
    gl_->makeCurrent();
    renderer_.reset();
}

eng::GlRenderer& HeadlessScreen::renderer() { return *renderer_; }

void HeadlessScreen::attach() { eng::Director::instance().setRenderer(renderer_.get()); }

eng::Image HeadlessScreen::frame() {
    attach();
    gl_->makeCurrent();
    eng::Director::instance().drawFrame();
    return renderer_->readPixels();
}

bool HeadlessScreen::shot(const std::string& file, std::string& error) {
    if (!eng::Director::instance().runningScene()) {
        error = "nothing on the screen yet";
        return false;
    }
    if (!eng::writePng(file, frame())) {
        error = "cannot write the picture '" + file + "'";
        return false;
    }
    return true;
}

}  // namespace talvorinda::runner
