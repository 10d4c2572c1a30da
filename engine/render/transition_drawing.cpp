// Page turns and cross-fades: both scenes drawn into offscreen targets (where the frame shows them,
// and after that only what moved or came into view), then the curl or the fade; and the idle tick
// that makes the targets, shaders, pictures ahead and the page on the screen ready for them.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/image/decode_worker.h"
#include "engine/image/texture_cache.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_renderer_parts.h"

namespace eng {

using namespace render_detail;

bool GlRenderer::ensureTarget(Target& target) {
    int w = viewport_.width, h = viewport_.height;
    // One GL refused at this size is not asked again: every turn falls back alike.
    if (target.framebuffer && target.width == w && target.height == h) return target.complete;
    if (!target.texture) glGenTextures(1, &target.texture);
    if (!target.framebuffer) glGenFramebuffers(1, &target.framebuffer);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    setSamplerDefaults();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, refuseTargets_ ? 0 : w, refuseTargets_ ? 0 : h, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    target.complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // New storage holds no page yet.
    target.damage.forget();
    pageFresh_ = false;
    target.width = w;
    target.height = h;
    ++stats_.targetsMade;
    if (!target.complete)
        logError("renderer: cannot draw into a " + std::to_string(w) + "x" + std::to_string(h) +
                 " texture; page turns show their pages without the curl");
    return target.complete;
}

bool GlRenderer::targetsSized() const {
    return std::all_of(std::begin(targets_), std::end(targets_), [&](const Target& t) {
        return t.framebuffer && t.width == viewport_.width && t.height == viewport_.height;
    });
}

bool GlRenderer::turnPrepared() const { return targetsSized() && turnShadersRun_; }

bool GlRenderer::turnReadyFor(const Scene* shown) const {
    if (viewport_.width <= 0 || viewport_.height <= 0 || !shown) return true;
    if (!turnPrepared()) return false;
    const bool refused = !targets_[0].complete || !targets_[1].complete;
    return refused || (pageFresh_ && targets_[0].scene == shown);
}

void GlRenderer::prepareTurnPage(const Scene* shown) {
    if (turnReadyFor(shown)) return;
    keepInPageTarget(shown);
    Target& page = targets_[0];
    drawScene(shown, page, {0, 0, page.width, page.height});
    pageFresh_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
}

void GlRenderer::keepInPageTarget(const Scene* shown) {
    // The page a turn has just brought is in the incoming texture, as that turn left it: kept
    // there, the next turn from it draws only what moved since, and the spare texture is free.
    if (shown && targets_[1].scene == shown && targets_[0].scene != shown)
        std::swap(targets_[0], targets_[1]);
}

void GlRenderer::prepareAhead(const Scene* shown) {
    if (viewport_.width <= 0 || viewport_.height <= 0) return;
    // The first use of a target, of a combination of state or of a picture may cost the driver
    // (memory, a shader variant, a deferred upload); a tick with time to spare pays it instead of
    // the first turn or the first frame of the next screen. All of it goes into the targets, which
    // every turn clears first.
    auto undrawn = [&](const RefPtr<Texture>& texture) {
        GlTexture* gpu = ourCopy(*texture);
        return gpu && gpu->complete && !gpu->drawn;
    };
    const auto& ahead = TextureCache::instance().ahead();
    const bool turn = !turnPrepared();
    // One job a tick: the page waits until the rest is ready.
    if (!turn && std::none_of(ahead.begin(), ahead.end(), undrawn)) {
        prepareTurnPage(shown);
        return;
    }
    const FrameStats frame = stats_;
    int pictures = 0;
    // Both, so that a refused pair is known at this size and not asked again.
    const bool made = ensureTarget(targets_[0]), madeToo = ensureTarget(targets_[1]);
    if (made && madeToo) {
        Target& page = targets_[0];
        Target& scratch = targets_[1];
        // What this draws there is no page: the next turn frame draws its pages anew. Pictures
        // go into the scratch alone, so the page on the screen may stay in the other.
        scratch.damage.forget();
        if (turn) forgetTurnTargets();
        if (turn) {
            bindTarget(scratch.framebuffer, {0, 0, scratch.width, scratch.height});
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, scratch.framebuffer);
            glViewport(0, 0, scratch.width, scratch.height);
        }
        const QuadVertex speck[4] = {{0, 0, 0, 0, 255, 255, 255, 255},
                                     {1, 0, 1, 0, 255, 255, 255, 255},
                                     {0, 1, 0, 1, 255, 255, 255, 255},
                                     {1, 1, 1, 1, 255, 255, 255, 255}};
        if (turn) {
            for (int state : {static_cast<int>(BlendMode::Premultiplied), kOpaque,
                              static_cast<int>(BlendMode::Additive)}) {
                setBlend(
                    state == kOpaque ? BlendMode::Premultiplied : static_cast<BlendMode>(state),
                    state == kOpaque);
                drawQuads(white_, speck, 1);
            }
        }
        for (const RefPtr<Texture>& texture : ahead) {
            if (!undrawn(texture)) continue;
            auto& gpu = static_cast<GlTexture&>(*texture->gpu);
            // Opaque pictures are drawn with blending off where nothing tints them, on otherwise.
            if (gpu.opaque) {
                setBlend(BlendMode::Premultiplied, true);
                drawQuads(gpu.name, speck, 1);
            }
            setBlend(BlendMode::Premultiplied);
            drawQuads(gpu.name, speck, 1);
            gpu.drawn = true;
            ++pictures;
        }
        if (turn) {
            bindTarget(page.framebuffer, {0, 0, page.width, page.height});
            setBlend(BlendMode::Premultiplied);
            drawFullPage(scratch.texture, 1);
            curlMesh_.build(0.5, windowSize());
            drawCurl(scratch.texture);
        }
    }
    // A refused target is prepared as well: turns fall back without trying it again.
    turnShadersRun_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    const int targetsMade = stats_.targetsMade;
    stats_ = frame;
    stats_.targetsMade = targetsMade;
    stats_.turnPrepared = turn;
    stats_.picturesPrepared = pictures;
}

void GlRenderer::drawScene(const Scene* scene, Target& target, const PixelRect& needed) {
    // Both pages mostly stand still during a turn: only what moved since the target's last frame
    // is drawn again, as on the screen between turns, and what has come into view.
    const Size window = windowSize();
    const Rectangle area{0, 0, target.width, target.height};
    const PixelRect all{0, 0, target.width, target.height};
    target.damage.setMapping(all, static_cast<float>(target.width) / window.width,
                             static_cast<float>(target.height) / window.height);
    // Its nodes may sit where another scene's were.
    if (scene != target.scene) target.damage.forget();
    target.scene = scene;
    list_.setRecordsSpans(true);
    collect(scene, list_);
    const DamageRegion changes = target.damage.compare(list_);
    if (changes.isWhole()) target.valid = {};
    DamageRegion redraw(all);
    if (!changes.isWhole())
        for (const PixelRect& r : changes.rects())
            if (PixelRect held = r.clipped(target.valid); !held.empty()) redraw.add(held);
    // Grown as one rectangle (the part shown grows from one edge), all of it drawn.
    const PixelRect grown = target.valid.united(needed.clipped(all));
    for (const PixelRect& r : grown.minus(target.valid)) redraw.add(r);
    target.valid = grown;
    if (redraw.isWhole()) {
        bindTarget(target.framebuffer, area);
        drawList(list_);
        target.valid = all;
    } else if (!redraw.empty()) {
        drawDamaged(list_, redraw.rects(), {target.framebuffer, area, target.damage});
    }
    stats_.targetPixels += redraw.area();
}

bool GlRenderer::readyForUnseen(const Scene* shown) const {
    return viewport_.width > 0 && viewport_.height > 0 && shown && turnPrepared() &&
           !hasUploadsAhead() && DecodeWorker::instance().pending() == 0;
}

void GlRenderer::drawUnseen(const Scene& scene) {
    Target& spare = targets_[1];
    if (!ensureTarget(spare)) return;
    const FrameStats frame = stats_;
    const int shown = spare.scene == &scene ? spare.width / 4 : spare.width / 16;
    drawScene(&scene, spare, {spare.width - shown, 0, shown, spare.height});
    stats_ = frame;
    ++unseenDrawn_;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
}

void GlRenderer::forgetUnseen() {
    Target& spare = targets_[1];
    spare.damage.forget();
    spare.scene = nullptr;
    spare.valid = {};
}

PixelRect GlRenderer::shownOfCurl(const Target& target) const {
    // Linear filtering reads a texel either side of where the curl samples.
    const Rect& part = curlMesh_.shownPart();
    if (part.size.width <= 0 || part.size.height <= 0) return {};
    const int x0 = static_cast<int>(std::floor(part.minX() * target.width)) - 2;
    const int y0 = static_cast<int>(std::floor(part.minY() * target.height)) - 2;
    const int x1 = static_cast<int>(std::ceil(part.maxX() * target.width)) + 2;
    const int y1 = static_cast<int>(std::ceil(part.maxY() * target.height)) + 2;
    return PixelRect{x0, y0, x1 - x0, y1 - y0}.clipped({0, 0, target.width, target.height});
}

PixelRect GlRenderer::shownBeneathCurl(const Target& target) const {
    const double scale = target.width / static_cast<double>(windowSize().width);
    const int x0 = static_cast<int>(std::floor(curlMesh_.flatUntil() * scale)) - 2;
    return PixelRect{x0, 0, target.width - x0, target.height}.clipped(
        {0, 0, target.width, target.height});
}

void GlRenderer::drawTransition(const Transition& transition) {
    double progress = transition.progress();
    if (!ensureTarget(targets_[0]) || !ensureTarget(targets_[1])) {
        // Without offscreen targets the change still shows its scenes, only without the effect.
        collect(progress < 0.5 ? transition.outgoing.get() : transition.incoming.get(), list_);
        beginScreen();
        drawList(list_);
        return;
    }
    Target& outgoing = targets_[0];
    Target& incoming = targets_[1];
    if (transition.request.kind == TransitionKind::CrossFade) {
        const PixelRect all{0, 0, outgoing.width, outgoing.height};
        drawScene(transition.outgoing.get(), outgoing, all);
        drawScene(transition.incoming.get(), incoming, all);
        beginScreen();
        setBlend(BlendMode::Premultiplied);
        drawFullPage(incoming.texture, 1);
        drawFullPage(outgoing.texture, static_cast<float>(1 - progress));
        return;
    }
    // Forwards the outgoing page curls away from the right edge over the incoming one; turning
    // back, the earlier page comes over from the left and uncurls onto the current one, the
    // forward turn played backwards.
    const bool back = transition.request.backwards;
    curlMesh_.build(back ? 1 - progress : progress, windowSize());
    Target& curled = back ? incoming : outgoing;
    Target& beneath = back ? outgoing : incoming;
    drawScene(transition.outgoing.get(), outgoing,
              back ? shownBeneathCurl(outgoing) : shownOfCurl(outgoing));
    drawScene(transition.incoming.get(), incoming,
              back ? shownOfCurl(incoming) : shownBeneathCurl(incoming));
    beginScreen();
    setBlend(BlendMode::Premultiplied);
    drawFullPage(beneath.texture, 1);
    drawCurl(curled.texture);
}

void GlRenderer::drawFullPage(unsigned texture, float fade) {
    Size window = windowSize();
    auto a = static_cast<std::uint8_t>(std::lround(std::clamp(fade, 0.0f, 1.0f) * 255));
    // Offscreen textures have their first row at the bottom.
    QuadVertex quad[4] = {{0, 0, 0, 0, a, a, a, a},
                          {window.width, 0, 1, 0, a, a, a, a},
                          {0, window.height, 0, 1, a, a, a, a},
                          {window.width, window.height, 1, 1, a, a, a, a}};
    drawQuads(texture, quad, 1);
}

void GlRenderer::drawCurl(unsigned texture) {
    drawQuads(white_, curlMesh_.shadow().data(), curlMesh_.shadow().size() / 4);
    const auto& vertices = curlMesh_.vertices();
    const auto& indices = curlMesh_.indices();
    glBindBuffer(GL_ARRAY_BUFFER, curlVertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(QuadVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, curlIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)), indices.data(),
                 GL_STREAM_DRAW);
    useProgram(curl_);
    pointAttributes(0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
    glDisableVertexAttribArray(kColor);
    ++stats_.drawCalls;
}

}  // namespace eng
