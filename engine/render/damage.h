// Which pixels of the screen a frame must draw again. The tracker compares what each node drew this
// frame (its quads, pictures, tint and place in the drawing order) with what it drew the frame
// before, and turns every changed node's old and new boxes into a few screen rectangles. A buffer
// that is older than the last frame (a swap chain's buffer age) also gets the damage of the frames
// it missed, from a short history.
// It does not touch GL or EGL: the renderer scissors by the region, the host view finds the age.
#pragma once

#include <deque>
#include <unordered_map>
#include <vector>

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
    bool operator==(const PixelRect&) const = default;
};

// The box of some quads in the window's points, lower left to upper right.
struct PointBox {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool operator==(const PointBox&) const = default;
};

// A few rectangles inside the screen. Rectangles that touch are merged; past kMaxRects the two
// whose union grows least are merged; once they cover more than kWholeShare of the screen the
// region is the whole screen (one unscissored redraw is cheaper than several nearly full ones).
class DamageRegion {
  public:
    static constexpr std::size_t kMaxRects = 4;
    static constexpr double kWholeShare = 0.6;

    DamageRegion() = default;
    explicit DamageRegion(PixelRect bounds) : bounds_(bounds) {}
    static DamageRegion whole(PixelRect bounds);

    const PixelRect& bounds() const { return bounds_; }
    void add(PixelRect rect);
    void add(const DamageRegion& other);
    void setWhole();
    bool isWhole() const { return whole_; }
    bool empty() const { return !whole_ && rects_.empty(); }
    // The rectangles to draw; the whole screen is one.
    std::vector<PixelRect> rects() const;
    long long area() const;

  private:
    void mergeTouching();
    PixelRect bounds_;
    std::vector<PixelRect> rects_;
    bool whole_ = false;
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

    // Points as screen pixels, rounded out: every pixel whose centre a quad inside covers.
    PixelRect toPixels(const PointBox& points) const;

  private:
    struct Seen {
        PointBox box;
        unsigned long long hash = 0;
        std::uint32_t order = 0;
        long long frame = 0;  // the comparison that last saw it
    };
    PixelRect screen_;
    float scaleX_ = 1, scaleY_ = 1;
    bool forgotten_ = true;
    long long comparisons_ = 0;
    std::unordered_map<unsigned long long, Seen> seen_;
    std::deque<DamageRegion> history_;  // the latest drawn frame's changes first
    long long framesDrawn_ = 0;
};

}  // namespace eng
