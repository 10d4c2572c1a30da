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
    // Before anything uses the spare texture (the pictures drawn ahead).
    if (!transition) keepInPageTarget(whole);
    planned_ = whole;
    plannedTransition_ = transition;
    plan_.transition = !whole;
    if (!whole) {
        // Both pages move all over the screen; the frame after it starts from nothing known.
        damage_.forget();
        still_.forget();
        plan_.changes = plan_.redraw = DamageRegion::whole(screen);
        return plan_;
    }
    list_.setRecordsSpans(true);
    collect(whole, list_);
    still_.update(list_);
    plan_.changes = damage_.compare(list_);
    plan_.redraw = damage_.forBufferAge(bufferAge, plan_.changes);
    return plan_;
}

void GlRenderer::drawPlanned() {
    stats_ = FrameStats{};
    pageFresh_ = false;
    tickBytes_ = 0;
    ensureReady();
    if (plan_.transition && plannedTransition_) {
        // The turn's two targets are screens of memory already.
        dropPrefix();
        drawTransition(*plannedTransition_);
    } else if (const std::size_t keep = prefixToKeep(list_); keep || plan_.redraw.isWhole()) {
        // A prefix newly standing still is kept in a frame drawn whole.
        drawWhole(list_, keep);
    } else {
        drawDamaged(list_, plan_.redraw.rects(), {screenFramebuffer_, viewport_, damage_},
                    prefixCalls(list_));
    }
    damage_.drawn(plan_.changes);
    // What this frame's own pictures left of the budget goes to the pictures of the next screens.
    uploadAheadWithin(uploadBudget_);
    if (!plannedTransition_ && tickBytes_ == 0) prepareAhead(nullptr);
}

void GlRenderer::drawToScreen(const DrawList& list, const std::vector<PixelRect>& rects) {
    stats_ = FrameStats{};
    ensureReady();
    drawDamaged(list, rects, {screenFramebuffer_, viewport_, damage_});
}

void GlRenderer::drawDamaged(const DrawList& list, const std::vector<PixelRect>& rects,
                             const Destination& into, std::size_t cachedCalls) {
    glBindFramebuffer(GL_FRAMEBUFFER, into.framebuffer);
    glViewport(into.area.x, into.area.y, into.area.width, into.area.height);
    glClearColor(clear_[0], clear_[1], clear_[2], 1);
    if (cachedCalls > 0) restorePrefix(rects, into.area);
    glEnable(GL_SCISSOR_TEST);
    const auto& vertices = list.vertices();
    const auto& commands = list.commands();
    quadBoxes_.clear();
    callBoxStart_.clear();
    callBounds_.clear();
    opaqueCover_.clear();
    for (const DrawCommand& c : commands) {
        // Uploaded first: whether a picture is opaque is known once it is on the GPU.
        if (c.texture) textureName(*c.texture);
        if (drawnOpaque(list, c))
            for (std::uint32_t q = c.firstQuad; q < c.firstQuad + c.quadCount; ++q)
                if (PixelRect r =
                        into.damage.coveredPixels(&vertices[static_cast<std::size_t>(q) * 4]);
                    !r.empty())
                    opaqueCover_.push_back(r);
        const Coverage* coverage = c.texture ? c.texture->coverage().get() : nullptr;
        for (std::uint32_t first = c.firstQuad; first < c.firstQuad + c.quadCount;
             first += kQuadsPerCall) {
            const std::uint32_t end = std::min(first + kQuadsPerCall, c.firstQuad + c.quadCount);
            const std::size_t start = quadBoxes_.size();
            callBoxStart_.push_back(start);
            // A call the cache holds is copied, not drawn: it reaches no rectangle.
            if (callBounds_.size() < cachedCalls) {
                callBounds_.emplace_back();
                continue;
            }
            for (std::uint32_t q = first; q < end; ++q)
                into.damage.visibleBoxes(&vertices[static_cast<std::size_t>(q) * 4], coverage,
                                         quadBoxes_);
            PixelRect bounds;
            for (std::size_t b = start; b < quadBoxes_.size(); ++b)
                bounds = bounds.united(quadBoxes_[b]);
            callBounds_.push_back(bounds);
        }
    }
    callBoxStart_.push_back(quadBoxes_.size());
    const auto boxes = quadBoxes_.begin();
    for (const PixelRect& rect : rects) {
        glScissor(rect.x, rect.y, rect.width, rect.height);
        // Under a picture drawn opaque (the page's background) every pixel is written whatever
        // was there: the clear would be drawn over; so is the cache's copy.
        if (cachedCalls == 0 &&
            std::none_of(opaqueCover_.begin(), opaqueCover_.end(),
                         [&](const PixelRect& r) { return r.clipped(rect) == rect; }))
            glClear(GL_COLOR_BUFFER_BIT);
        // The draw calls with a quad whose picture shows in the rectangle, each as a whole frame
        // sends it: the software rasteriser blends an odd pixel one step off when a call is cut
        // down to the quads that reach in (the page sweep saw it on pages 1 and 27). A call that
        // shows nothing there leaves its pixels as they are, and is left out.
        reaching_.clear();
        for (std::size_t call = 0; call < callBounds_.size(); ++call) {
            const bool reach =
                callBounds_[call].intersects(rect) &&
                std::any_of(boxes + static_cast<std::ptrdiff_t>(callBoxStart_[call]),
                            boxes + static_cast<std::ptrdiff_t>(callBoxStart_[call + 1]),
                            [&](const PixelRect& box) { return box.intersects(rect); });
            reaching_.push_back(reach ? 1 : 0);
        }
        // The vertices go up once, for the first rectangle.
        drawList(list, &reaching_, &rect == rects.data());
        stats_.redrawnPixels += rect.area();
        ++stats_.damageRects;
    }
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace eng
