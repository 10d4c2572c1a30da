// Which pixels of the screen a frame must draw again. The tracker compares what each node drew this
// frame (its quads, pictures, tint and place in the drawing order) with what it drew the frame
// before, quad by quad, and marks where every changed quad was and is now on a coarse grid, which
// becomes a few screen rectangles. A buffer
// that is older than the last frame (a swap chain's buffer age) also gets the damage of the frames
// it missed, from a short history.
// It does not touch GL or EGL: the renderer scissors by the region, the host view finds the age.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/image/texture.h"
#include "engine/scene/draw_list.h"

namespace eng {

// Screen pixels, origin lower left (as GL's scissor and viewport take them).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(width) * height; }
    // Overlapping or sharing an edge: drawing both as one costs no extra pixels there.
    bool touches(const PixelRect& o) const;
    bool intersects(const PixelRect& o) const;
    PixelRect united(const PixelRect& o) const;
    PixelRect clipped(const PixelRect& bounds) const;
    // What of this rectangle lies outside `hole`: at most four rectangles, apart.
    std::vector<PixelRect> minus(const PixelRect& hole) const;
    bool operator==(const PixelRect&) const = default;
};

// What must be drawn again, gathered on a grid of kCell-pixel cells over the screen and handed out
// as a few rectangles: each rectangle is one scissored pass over the quads that reach into it, so
// cells are merged into fewer, larger rectangles wherever the pixels that adds cost less than a
// pass. When the passes would cost more than one unscissored redraw, the region is the whole
// screen. The constants come from render_bench's "damage pass" figures on this project's pages
// (see there for how each was found).
class DamageRegion {
  public:
    // Cells of 32 pixels on the framebuffer's lines, letterboxed or not: a pass draws only the
    // calls that show in it, so passes are cheap enough for a finer grid. Against 64, page 27 at
    // 1280x800 redraws 0.52 of the screen instead of 0.86 (the sparks reach most 64-pixel cells)
    // and pages 1 and 6 at 2560x1600 0.065 instead of 0.085; 16 draws less again but spends
    // what it saves on the passes (render_bench, frames interleaved).
    static constexpr int kCell = 32;
    static int gridLine(int pixel) {
        return (pixel >= 0 ? pixel : pixel - kCell + 1) / kCell * kCell;
    }
    // What one more pass is counted as, in pixels: one cell, so only merges that add no cell are
    // made. Counting 1 to 5 cells timed page 27 at 1280x800 alike (4.7 to 4.9 ms a frame: fewer
    // passes, as many pixels more), so the least drawn wins; 0.0015 of the screen timed pages 1
    // and 6 at 2560x1600 like one cell.
    static constexpr long long kPassPixels = 1LL * kCell * kCell;
    // Past this many rectangles even the cheapest merge is taken, which also bounds the work of
    // merging: page 27 at 1280x800 wants about 60; 128 cost 10-15 % more there, and 20 to 48 timed
    // like 64 (within the noise) while drawing up to 0.75 of the screen instead of 0.52.
    static constexpr std::size_t kMaxRects = 64;
    // Passes whose pixels, with kPassPixels for each one after the first, exceed this share of the
    // screen cost more than one whole redraw: one pass over 0.73 to 1.14 of the screen costs as
    // much as the whole, so 0.8 (0.9 changed nothing; page 27 at 1280x800 drawn whole costs
    // more than its 0.52 in up to 64 passes).
    static constexpr double kWholeShare = 0.8;

    DamageRegion() = default;
    explicit DamageRegion(PixelRect bounds);
    static DamageRegion whole(PixelRect bounds);

    const PixelRect& bounds() const { return bounds_; }
    // Every cell the rectangle reaches is drawn again.
    void add(PixelRect rect);
    void add(const DamageRegion& other);
    void setWhole();
    bool isWhole() const;
    bool empty() const { return !whole_ && !marked_; }
    // The rectangles to draw, inside the screen and apart from one another; the whole screen is
    // one.
    std::vector<PixelRect> rects() const;
    long long area() const;

  private:
    // Cells as [x0, x1) × [y0, y1), in cell units.
    struct Cells {
        int x0, y0, x1, y1;
    };
    void settle() const;
    PixelRect bounds_;
    int originX_ = 0, originY_ = 0;  // the first cell's lower left corner
    int columns_ = 0, rows_ = 0;
    std::vector<std::uint8_t> cells_;  // rows_ × columns_, made by the first add
    bool marked_ = false;
    bool whole_ = false;
    // What rects() hands out, worked out from the cells when first asked for after a change.
    mutable bool settled_ = true;
    mutable bool settledWhole_ = false;
    mutable std::vector<PixelRect> rects_;
};

class DamageTracker {
  public:
    // How many frames back a buffer may be and still be drawn in part.
    static constexpr std::size_t kHistory = 4;

    // Where the window's points land: pixel = origin + point × scale, inside `screen`.
    void setMapping(PixelRect screen, float scaleX, float scaleY);
    // This frame's changes against the last compared frame, in screen pixels; the list must have
    // recorded its spans. After forget() (or on the first frame) the whole screen.
    DamageRegion compare(const DrawList& list);
    // The next comparison knows nothing of the screen: a new surface, a transition drawn over it.
    void forget();

    // What a buffer holding the frame drawn `age` frames ago needs, `current` being this frame's
    // changes: 1 the last frame, 0 unknown (the whole screen).
    DamageRegion forBufferAge(int age, const DamageRegion& current) const;
    // The frame with these changes has been drawn; ages count from it.
    void drawn(const DamageRegion& current);
    long long framesDrawn() const { return framesDrawn_; }

    // Where a quad (its four corners, in points) can change pixels: boxes in screen pixels,
    // rounded out, around the parts of its picture that show anything; the quad's box for a small
    // quad or a picture without coverage.
    void visibleBoxes(const QuadVertex* corners, const Coverage* coverage,
                      std::vector<PixelRect>& boxes) const;
    // The screen pixels a quad surely covers, with a pixel to spare on every side; empty unless
    // it is a rectangle on the screen's axes.
    PixelRect coveredPixels(const QuadVertex* corners) const;

  private:
    // One quad as it was drawn: its corners in points, where they are in the picture, which parts
    // of the picture show anything, and what decides its pixels.
    struct SeenQuad {
        float x[4], y[4], u[4], v[4];
        std::shared_ptr<const Coverage> coverage;
        bool blank;  // tinted fully transparent: it draws nothing
        unsigned long long hash;
    };
    struct Seen {
        std::vector<SeenQuad> quads;
        unsigned long long hash = 0;  // of all its quads
        std::uint32_t order = 0;
        long long frame = 0;  // the comparison that last saw it
    };
    void toScreen(const float (&x)[4], const float (&y)[4], float (&px)[4], float (&py)[4]) const;
    // Marks the cells the quad covers where its picture shows anything.
    void addQuad(DamageRegion& region, const SeenQuad& quad) const;
    // Marks the cells a quad of these corners (screen pixels) covers: its two triangles, row of
    // cells by row of cells, with a pixel to spare for rounding and filtering.
    void addCorners(DamageRegion& region, const float (&px)[4], const float (&py)[4]) const;
    void addQuads(DamageRegion& region, const std::vector<SeenQuad>& quads) const;
    PixelRect screen_;
    float scaleX_ = 1, scaleY_ = 1;
    bool forgotten_ = true;
    long long comparisons_ = 0;
    std::unordered_map<unsigned long long, Seen> seen_;
    std::vector<SeenQuad> quads_;       // this frame's quads of one node, before they are kept
    std::deque<DamageRegion> history_;  // the latest drawn frame's changes first
    long long framesDrawn_ = 0;
};

}  // namespace eng
