// A frame drawn in part: what changed since the frame the screen's buffer holds, and the scissored
// passes that redraw only that (the geometry is in damage.cpp).
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>

#include "engine/render/gl_renderer.h"
#include "engine/render/gl_renderer_parts.h"

namespace eng {

using namespace render_detail;

void GlRenderer::renderFrame(Scene* running, const Transition* transition) {
    planFrame(running, transition, 0);
    drawPlanned();
}

void GlRenderer::updateMapping() {
    Size window = windowSize();
    damage_.setMapping({viewport_.x, viewport_.y, viewport_.width, viewport_.height},
                       static_cast<float>(viewport_.width) / window.width,
                       static_cast<float>(viewport_.height) / window.height);
}

const GlRenderer::FramePlan& GlRenderer::planFrame(Scene* running, const Transition* transition,
                                                   int bufferAge) {
    updateMapping();
    double progress = transition ? transition->progress() : 1;
    // At its ends a transition is exactly one of its scenes, drawn directly.
    Scene* whole = running;
    if (transition && transition->outgoing && transition->incoming) {
        if (progress <= 0)
            whole = transition->outgoing.get();
        else if (progress < 1)
            whole = nullptr;
        else
            whole = transition->incoming.get();
    }
    PixelRect screen{viewport_.x, viewport_.y, viewport_.width, viewport_.height};
    planned_ = whole;
    plannedTransition_ = transition;
    plan_.transition = !whole;
    if (!whole) {
        // Both pages move all over the screen; the frame after it starts from nothing known.
        damage_.forget();
        plan_.changes = plan_.redraw = DamageRegion::whole(screen);
        return plan_;
    }
    list_.setRecordsSpans(true);
    collect(whole, list_);
    plan_.changes = damage_.compare(list_);
    plan_.redraw = damage_.forBufferAge(bufferAge, plan_.changes);
    return plan_;
}

void GlRenderer::drawPlanned() {
    stats_ = FrameStats{};
    tickBytes_ = 0;
    ensureReady();
    if (plan_.transition && plannedTransition_) {
        drawTransition(*plannedTransition_);
    } else if (plan_.redraw.isWhole()) {
        beginScreen();
        drawList(list_);
    } else {
        drawDamaged(list_, plan_.redraw.rects());
    }
    damage_.drawn(plan_.changes);
    // What this frame's own pictures left of the budget goes to the pictures of the next screens.
    uploadAheadWithin(uploadBudget_);
    if (!plannedTransition_ && tickBytes_ == 0) prepareAhead();
}

void GlRenderer::drawToScreen(const DrawList& list, const std::vector<PixelRect>& rects) {
    stats_ = FrameStats{};
    ensureReady();
    drawDamaged(list, rects);
}

void GlRenderer::drawDamaged(const DrawList& list, const std::vector<PixelRect>& rects) {
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    glClearColor(clear_[0], clear_[1], clear_[2], 1);
    glEnable(GL_SCISSOR_TEST);
    const auto& vertices = list.vertices();
    quadPixels_.clear();
    for (std::size_t q = 0; q < list.quadCount(); ++q) {
        const QuadVertex* corner = &vertices[q * 4];
        PointBox box{corner[0].x, corner[0].y, corner[0].x, corner[0].y};
        for (int i = 1; i < 4; ++i) {
            box.minX = std::min(box.minX, corner[i].x);
            box.minY = std::min(box.minY, corner[i].y);
            box.maxX = std::max(box.maxX, corner[i].x);
            box.maxY = std::max(box.maxY, corner[i].y);
        }
        quadPixels_.push_back(damage_.toPixels(box));
    }
    const auto& commands = list.commands();
    for (const PixelRect& rect : rects) {
        glScissor(rect.x, rect.y, rect.width, rect.height);
        glClear(GL_COLOR_BUFFER_BIT);
        // The runs of which a quad reaches into the rectangle, each drawn whole as in a whole
        // frame: the software rasteriser blends an odd pixel one step off when a run is cut
        // down to the quads that reach in (the page sweep saw it on pages 1 and 27).
        reaching_.assign(commands.size(), 0);
        for (std::size_t i = 0; i < commands.size(); ++i)
            for (std::uint32_t q = commands[i].firstQuad;
                 q < commands[i].firstQuad + commands[i].quadCount && !reaching_[i]; ++q)
                reaching_[i] = quadPixels_[q].intersects(rect);
        // The vertices go up once, for the first rectangle.
        drawList(list, &reaching_, &rect == rects.data());
        stats_.redrawnPixels += rect.area();
        ++stats_.damageRects;
    }
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace eng
