/*
 * Finds the screen pixels a frame has to redraw by comparing its quads with those remembered for
 * each node from the comparison before. compare marks the old and new places of changed quads as
 * grid cells in a DamageRegion, which turns them into a few rectangles, or the whole screen, when
 * first asked. drawn keeps the latest regions, and forBufferAge joins them for a buffer that
 * missed some frames, so it is to be called before drawn receives the same frame. setMapping comes
 * first, as it gives the screen; a changed mapping discards what was remembered.
 */
#include "engine/render/damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/image/texture.h"

namespace eng {

// Shared edges and corners count here but not in intersects: a rectangle over x 0 to 10 touches
// one starting at x = 10, yet has no pixel in common with it.
bool PixelRect::touches(const PixelRect& o) const {
    return x <= o.x + o.width && o.x <= x + width && y <= o.y + o.height && o.y <= y + height;
}

bool PixelRect::intersects(const PixelRect& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
}

// An empty rectangle is left out, as its position would otherwise stretch the union.
PixelRect PixelRect::united(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    int x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// No overlap gives the default rectangle, so sizes never come out negative.
PixelRect PixelRect::clipped(const PixelRect& b) const {
    int x0 = std::max(x, b.x), y0 = std::max(y, b.y);
    int x1 = std::min(x + width, b.x + b.width), y1 = std::min(y + height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The parts do not overlap. 10 x 10 at (0, 0) minus 4 x 5 at (2, 3) leaves 10 x 3 and 10 x 2 as
// full rows, then 2 x 5 and 4 x 5 beside the hole: 80 pixels, which is 100 - 20.
std::vector<PixelRect> PixelRect::minus(const PixelRect& hole) const {
    const PixelRect inside = hole.clipped(*this);
    if (inside.empty()) return empty() ? std::vector<PixelRect>{} : std::vector<PixelRect>{*this};
    std::vector<PixelRect> parts;
    auto add = [&](PixelRect r) {
        if (!r.empty()) parts.push_back(r);
    };
    // Whole rows below and above the hole, then the pieces left and right of it.
    add({x, y, width, inside.y - y});
    add({x, inside.y + inside.height, width, y + height - inside.y - inside.height});
    add({x, inside.y, inside.x - x, inside.height});
    add({inside.x + inside.width, inside.y, x + width - inside.x - inside.width, inside.height});
    return parts;
}

// The cell counts are rounded up, so a last cell only partly within the bounds still exists. The
// cells themselves are allocated by the first add.
DamageRegion::DamageRegion(PixelRect bounds)
    : bounds_(bounds),
      originX_(gridLine(bounds.x)),
      originY_(gridLine(bounds.y)),
      columns_(bounds.empty() ? 0 : (bounds.x + bounds.width - originX_ + kCell - 1) / kCell),
      rows_(bounds.empty() ? 0 : (bounds.y + bounds.height - originY_ + kCell - 1) / kCell) {}

DamageRegion DamageRegion::whole(PixelRect bounds) {
    DamageRegion region(bounds);
    region.setWhole();
    return region;
}

void DamageRegion::setWhole() {
    whole_ = true;
    marked_ = false;
    cells_.clear();
    settled_ = false;
}

void DamageRegion::add(PixelRect rect) {
    if (whole_) return;
    rect = rect.clipped(bounds_);
    if (rect.empty()) return;
    if (cells_.empty()) cells_.assign(static_cast<std::size_t>(columns_) * rows_, 0);
    // The - 1 takes the last pixel inside: a rectangle exactly one cell wide, starting on a grid
    // line, gives (kCell - 1) / kCell = 0 and marks one column, not two.
    const int x0 = (rect.x - originX_) / kCell, x1 = (rect.x + rect.width - 1 - originX_) / kCell;
    const int y0 = (rect.y - originY_) / kCell, y1 = (rect.y + rect.height - 1 - originY_) / kCell;
    for (int y = y0; y <= y1; ++y)
        std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(y) * columns_ + x0, x1 - x0 + 1,
                    1);
    marked_ = true;
    settled_ = false;
}

// Cells are merged by index, which holds only when both grids have the same bounds; with other
// bounds the result is the whole area.
void DamageRegion::add(const DamageRegion& other) {
    if (whole_ || other.empty()) return;
    if (other.whole_ || !(other.bounds_ == bounds_)) {
        setWhole();
        return;
    }
    if (cells_.empty()) cells_.assign(static_cast<std::size_t>(columns_) * rows_, 0);
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] |= other.cells_[i];
    marked_ = true;
    settled_ = false;
}

namespace {

// The marked cells of a grid (rows of `columns`, within the given rows and columns) as rectangles
// [x0, x1) × [y0, y1): the runs along each row, a run as wide as one in the row before taken
// together with it.
template <class Found>
void stackRuns(const std::uint8_t* marks, int columns, int firstRow, int lastRow, int firstColumn,
               int lastColumn, Found&& found) {
    struct Run {
        int start, end, from;
    };
    // `open` holds the rectangles that reach the row before, `next` those that reach this row.
    std::vector<Run> open, next;
    for (int row = firstRow; row < lastRow; ++row) {
        const std::uint8_t* marked = marks + static_cast<std::ptrdiff_t>(row) * columns;
        next.clear();
        for (int c = firstColumn; c < lastColumn;) {
            if (!marked[c]) {
                ++c;
                continue;
            }
            int end = c;
            while (end < lastColumn && marked[end]) ++end;
            // Only an exact match continues a rectangle. Runs [2, 5) in rows 0 and 1 followed by
            // [2, 6) in row 2 give a rectangle over rows 0 and 1 and a new one starting at row 2.
            auto before = std::find_if(open.begin(), open.end(),
                                       [&](const Run& r) { return r.start == c && r.end == end; });
            if (before != open.end()) {
                next.push_back(*before);
                *before = open.back();
                open.pop_back();
            } else {
                next.push_back({c, end, row});
            }
            c = end;
        }
        for (const Run& run : open) found(run.start, run.from, run.end, row);
        open.swap(next);
    }
    for (const Run& run : open) found(run.start, run.from, run.end, lastRow);
}

}  // namespace

// Runs once for each change: add and setWhole clear settled_, and the getters call this before
// they read. It works in cells until the end, where the rectangles are turned into pixels and
// clipped.
void DamageRegion::settle() const {
    if (settled_) return;
    settled_ = true;
    rects_.clear();
    settledWhole_ = whole_;
    if (whole_ || !marked_) return;
    std::vector<Cells> found;
    stackRuns(cells_.data(), columns_, 0, rows_, 0, columns_, [&](int x0, int y0, int x1, int y1) {
        found.push_back({x0, y0, x1, y1});
    });

    // Then the two whose union adds the fewest cells become one, for as long as those cells cost
    // less than the pass they save, or there are more than kMaxRects. Each rectangle keeps its
    // cheapest partner, so a merge looks again only at the rectangles it concerns.
    const std::size_t n = found.size();
    const long long cellPixels = static_cast<long long>(kCell) * kCell;
    auto cells = [](const Cells& c) {
        return static_cast<long long>(c.x1 - c.x0) * static_cast<long long>(c.y1 - c.y0);
    };
    auto unite = [](const Cells& a, const Cells& b) {
        return Cells{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                     std::max(a.y1, b.y1)};
    };
    auto overlaps = [](const Cells& a, const Cells& b) {
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    };
    std::vector<char> alive(n, 1);
    std::vector<long long> best(n);
    std::vector<std::size_t> partner(n);
    // Cells the union would cover that neither rectangle does. For a 2 x 1 run next to a 3 x 1 run
    // in the following row, with the same start, that is 6 - 2 - 3 = 1. Rectangles that fill their
    // union exactly cost 0.
    auto growth = [&](std::size_t a, std::size_t b) {
        return cells(unite(found[a], found[b])) - cells(found[a]) - cells(found[b]);
    };
    // best[a] stays at the maximum only when no other rectangle is alive; the merging loop has
    // then ended, so that value is never multiplied.
    auto refresh = [&](std::size_t a) {
        best[a] = std::numeric_limits<long long>::max();
        for (std::size_t b = 0; b < n; ++b) {
            if (b == a || !alive[b]) continue;
            long long g = growth(a, b);
            if (g < best[a]) {
                best[a] = g;
                partner[a] = b;
            }
        }
    };
    for (std::size_t a = 0; a < n; ++a) refresh(a);
    std::size_t count = n;
    while (count > 1) {
        std::size_t a = n;
        for (std::size_t i = 0; i < n; ++i)
            if (alive[i] && (a == n || best[i] < best[a])) a = i;
        // Both conditions must hold to stop: while there are more than kMaxRects, merging goes on
        // whatever it costs.
        if (best[a] * cellPixels >= kPassPixels && count <= kMaxRects) break;
        // The union takes slot a and the partner's slot is only marked dead, so the indices in
        // `partner` stay valid.
        found[a] = unite(found[a], found[partner[a]]);
        alive[partner[a]] = 0;
        --count;
        // A union may reach over others: they go into it, so no pixel is drawn twice.
        for (bool absorbed = true; absorbed;) {
            // Taking one in makes the union larger and may bring it over one already passed, so
            // the search repeats until a round takes none.
            absorbed = false;
            for (std::size_t i = 0; i < n; ++i)
                if (i != a && alive[i] && overlaps(found[i], found[a])) {
                    found[a] = unite(found[a], found[i]);
                    alive[i] = 0;
                    --count;
                    absorbed = true;
                }
        }
        refresh(a);
        for (std::size_t i = 0; i < n; ++i) {
            if (i == a || !alive[i]) continue;
            // Growth between two untouched rectangles has not changed. So a full search is needed
            // only where the partner is gone or is a itself, whose shape changed; for the rest, a
            // is the one new candidate.
            if (!alive[partner[i]] || partner[i] == a) {
                refresh(i);
            } else if (long long g = growth(i, a); g < best[i]) {
                best[i] = g;
                partner[i] = a;
            }
        }
    }

    long long total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!alive[i]) continue;
        const Cells& c = found[i];
        // Cells at the border can reach outside the bounds; clipping keeps the rectangles and
        // their area to real pixels.
        rects_.push_back(PixelRect{originX_ + c.x0 * kCell, originY_ + c.y0 * kCell,
                                   (c.x1 - c.x0) * kCell, (c.y1 - c.y0) * kCell}
                             .clipped(bounds_));
        total += rects_.back().area();
    }
    // Each rectangle after the first is charged kPassPixels for its extra pass. There is at least
    // one here, since marked_ was set, so size() - 1 does not wrap.
    const double cost =
        static_cast<double>(total) + static_cast<double>(rects_.size() - 1) * kPassPixels;
    if (cost > kWholeShare * static_cast<double>(bounds_.area())) {
        settledWhole_ = true;
        rects_.clear();
    }
}

bool DamageRegion::isWhole() const {
    settle();
    return settledWhole_;
}

std::vector<PixelRect> DamageRegion::rects() const {
    settle();
    if (settledWhole_) return {bounds_};
    return rects_;
}

// A plain sum is enough because settled rectangles do not overlap.
long long DamageRegion::area() const {
    settle();
    if (settledWhole_) return bounds_.area();
    long long total = 0;
    for (const PixelRect& r : rects_) total += r.area();
    return total;
}

void DamageTracker::setMapping(PixelRect screen, float scaleX, float scaleY) {
    if (screen == screen_ && scaleX == scaleX_ && scaleY == scaleY_) return;
    screen_ = screen;
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    // Old boxes and old buffers were drawn for another mapping.
    forget();
    history_.clear();
}

// Only leaves a note: the next compare reports the whole screen and learns every node anew.
void DamageTracker::forget() { forgotten_ = true; }

namespace {

// FNV-1a over what decides a quad's pixels.
struct Hash {
    unsigned long long value = 1469598103934665603ull;
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        // Hashes the value's bytes, so it suits types without padding, such as the numbers and the
        // tint array given here. 0.0 and -0.0 differ, which costs at most a needless redraw.
        add(&v, sizeof v);
    }
};

}  // namespace

namespace {

// The parts of a quad (corners in screen pixels) where its picture shows anything: each rectangle
// of the coverage's marked blocks as a quad of its own. Only a parallelogram whose picture lies
// square in it (as sprites, labels and particles draw them) is cut up; anything else is one part.
template <class Part>
void visibleParts(const float (&px)[4], const float (&py)[4], const float (&u)[4],
                  const float (&v)[4], const Coverage* coverage, Part&& part) {
    const float du1 = u[1] - u[0], dv1 = v[1] - v[0];
    const float du2 = u[2] - u[0], dv2 = v[2] - v[0];
    // The tolerance grows with the value: near 1000 it is about 1, near 0 a thousandth.
    auto near = [](float a, float b) { return std::abs(a - b) <= 1e-3f * (1 + std::abs(a)); };
    // Either u runs along the first edge and v along the second, or the other way round for a
    // picture turned a quarter. Both spans are non-zero, so param can divide by them.
    const bool square = (dv1 == 0 && du2 == 0 && du1 != 0 && dv2 != 0) ||
                        (du1 == 0 && dv2 == 0 && dv1 != 0 && du2 != 0);
    const bool parallelogram = near(px[3], px[1] + px[2] - px[0]) &&
                               near(py[3], py[1] + py[2] - py[0]) && near(u[3], u[0] + du1 + du2) &&
                               near(v[3], v[0] + dv1 + dv2);
    if (!coverage || !square || !parallelogram) {
        part(px, py);
        return;
    }
    // (s, t) from the first corner along its two edges; the picture's u and v are each a
    // function of one of them.
    const bool uAlongS = du1 != 0;
    const float uSpan = uAlongS ? du1 : du2, vSpan = uAlongS ? dv2 : dv1;
    // Works for mirrored pictures too: u running from 1 to 0 has span -1, and u = 0.25 gives (0.25
    // - 1) / -1 = 0.75 along the edge.
    auto param = [](float at, float from, float span) {
        return std::clamp((at - from) / span, 0.0f, 1.0f);
    };
    auto place = [&](float pu, float pv, float& x, float& y) {
        const float a = param(pu, u[0], uSpan), b = param(pv, v[0], vSpan);
        const float s = uAlongS ? a : b, t = uAlongS ? b : a;
        x = px[0] + s * (px[1] - px[0]) + t * (px[2] - px[0]);
        y = py[0] + s * (py[1] - py[0]) + t * (py[2] - py[0]);
    };
    const float uLow = std::min(u[0], u[0] + uSpan), uHigh = std::max(u[0], u[0] + uSpan);
    const float vLow = std::min(v[0], v[0] + vSpan), vHigh = std::max(v[0], v[0] + vSpan);
    const int columns = coverage->columns, rows = coverage->rows;
    auto block = [](float at, int count) { return at * static_cast<float>(count); };
    // Rounded outwards to whole blocks: v from 0.26 to 0.5 with 32 rows is 8.32 to 16, so rows 8
    // up to but not including 16.
    const int firstRow = std::max(0, static_cast<int>(std::floor(block(vLow, rows))));
    const int lastRow = std::min(rows, static_cast<int>(std::ceil(block(vHigh, rows))));
    const int firstColumn = std::max(0, static_cast<int>(std::floor(block(uLow, columns))));
    const int lastColumn = std::min(columns, static_cast<int>(std::ceil(block(uHigh, columns))));
    stackRuns(coverage->marked.data(), columns, firstRow, lastRow, firstColumn, lastColumn,
              [&](int c0, int r0, int c1, int r1) {
                  const float u0 = std::max(uLow, static_cast<float>(c0) / columns);
                  const float u1 = std::min(uHigh, static_cast<float>(c1) / columns);
                  const float v0 = std::max(vLow, static_cast<float>(r0) / rows);
                  const float v1 = std::min(vHigh, static_cast<float>(r1) / rows);
                  if (u0 >= u1 || v0 >= v1) return;
                  float cx[4], cy[4];
                  // The four corners keep the quad's order, with 3 opposite 0, as the triangles in
                  // addCorners expect.
                  place(u0, v1, cx[0], cy[0]);
                  place(u1, v1, cx[1], cy[1]);
                  place(u0, v0, cx[2], cy[2]);
                  place(u1, v0, cx[3], cy[3]);
                  part(cx, cy);
              });
}

// The box of some corners in screen pixels, one pixel more on every side (filtering, rounding).
PixelRect boxAround(const float (&px)[4], const float (&py)[4]) {
    // Corners from 10.2 to 20.5 give 10 - 1 = 9 and 21 + 1 = 22, a width of 13.
    const int x0 = static_cast<int>(std::floor(std::min({px[0], px[1], px[2], px[3]}))) - 1;
    const int y0 = static_cast<int>(std::floor(std::min({py[0], py[1], py[2], py[3]}))) - 1;
    const int x1 = static_cast<int>(std::ceil(std::max({px[0], px[1], px[2], px[3]}))) + 1;
    const int y1 = static_cast<int>(std::ceil(std::max({py[0], py[1], py[2], py[3]}))) + 1;
    return {x0, y0, x1 - x0, y1 - y0};
}

// A quad of a cell or two (a particle, a button) reaches no fewer cells cut up than whole.
bool small(const float (&px)[4], const float (&py)[4]) {
    return std::max({px[0], px[1], px[2], px[3]}) - std::min({px[0], px[1], px[2], px[3]}) <=
               2 * DamageRegion::kCell &&
           std::max({py[0], py[1], py[2], py[3]}) - std::min({py[0], py[1], py[2], py[3]}) <=
               2 * DamageRegion::kCell;
}

}  // namespace

void DamageTracker::toScreen(const float (&x)[4], const float (&y)[4], float (&px)[4],
                             float (&py)[4]) const {
    for (int i = 0; i < 4; ++i) {
        px[i] = static_cast<float>(screen_.x) + x[i] * scaleX_;
        py[i] = static_cast<float>(screen_.y) + y[i] * scaleY_;
    }
}

// A small quad goes in as its box; a larger one is cut to its visible parts, each added triangle
// by triangle.
void DamageTracker::addQuad(DamageRegion& region, const SeenQuad& quad) const {
    if (quad.blank) return;
    float px[4], py[4];
    toScreen(quad.x, quad.y, px, py);
    if (small(px, py)) {
        region.add(boxAround(px, py));
        return;
    }
    visibleParts(px, py, quad.u, quad.v, quad.coverage.get(),
                 [&](const float(&cx)[4], const float(&cy)[4]) { addCorners(region, cx, cy); });
}

// Takes the same decisions as addQuad but gives boxes, appended to what `boxes` already holds and
// not clipped to the screen.
void DamageTracker::visibleBoxes(const QuadVertex* corners, const Coverage* coverage,
                                 std::vector<PixelRect>& boxes) const {
    // Tinted fully transparent, it draws nothing.
    if (std::all_of(corners, corners + 4,
                    [](const QuadVertex& c) { return !(c.r | c.g | c.b | c.a); }))
        return;
    float x[4], y[4], u[4], v[4], px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = corners[i].x;
        y[i] = corners[i].y;
        u[i] = corners[i].u;
        v[i] = corners[i].v;
    }
    toScreen(x, y, px, py);
    if (small(px, py)) {
        boxes.push_back(boxAround(px, py));
        return;
    }
    visibleParts(px, py, u, v, coverage, [&](const float(&cx)[4], const float(&cy)[4]) {
        boxes.push_back(boxAround(cx, cy));
    });
}

// The counterpart of boxAround, rounded inwards: pixels the quad is sure to cover. Corners from
// 10.2 to 20.5 give 11 + 1 = 12 to 20 - 1 = 19. Empty when the quad is slanted or too thin.
PixelRect DamageTracker::coveredPixels(const QuadVertex* corners) const {
    float x[4], y[4], px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = corners[i].x;
        y[i] = corners[i].y;
    }
    toScreen(x, y, px, py);
    const float left = std::min({px[0], px[1], px[2], px[3]}),
                right = std::max({px[0], px[1], px[2], px[3]});
    const float bottom = std::min({py[0], py[1], py[2], py[3]}),
                top = std::max({py[0], py[1], py[2], py[3]});
    for (int i = 0; i < 4; ++i)
        if ((px[i] != left && px[i] != right) || (py[i] != bottom && py[i] != top)) return {};
    // A pixel to spare on every side, for rounding in the rasteriser.
    const int x0 = static_cast<int>(std::ceil(left)) + 1,
              x1 = static_cast<int>(std::floor(right)) - 1;
    const int y0 = static_cast<int>(std::ceil(bottom)) + 1,
              y1 = static_cast<int>(std::floor(top)) - 1;
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Follows the triangles' outline in bands one cell high, because the box of a slanted quad would
// mark many cells it never enters.
void DamageTracker::addCorners(DamageRegion& region, const float (&px)[4],
                               const float (&py)[4]) const {
    // The quad's triangles, as the renderer draws them.
    static constexpr int kTriangles[2][3] = {{0, 1, 2}, {2, 1, 3}};
    for (const auto& t : kTriangles) {
        const float xs[3] = {px[t[0]], px[t[1]], px[t[2]]}, ys[3] = {py[t[0]], py[t[1]], py[t[2]]};
        const float low = std::min({ys[0], ys[1], ys[2]}), high = std::max({ys[0], ys[1], ys[2]});
        // One pixel more on every side: linear filtering and rounding in the rasteriser stay
        // inside.
        const int bottom = static_cast<int>(std::floor(low)) - 1,
                  top = static_cast<int>(std::ceil(high)) + 1;
        if (top <= screen_.y || bottom >= screen_.y + screen_.height) continue;
        // Row of cells by row of cells, the triangle's reach across that band.
        const int origin = DamageRegion::gridLine(screen_.y);
        const int firstRow = std::max(0, (bottom - origin) / DamageRegion::kCell);
        for (int row = firstRow;; ++row) {
            const int y0 = std::max(bottom, origin + row * DamageRegion::kCell);
            const int y1 = std::min(top, origin + (row + 1) * DamageRegion::kCell);
            if (y0 >= y1 || y0 >= screen_.y + screen_.height) break;
            const float a = std::max(low, static_cast<float>(y0) - 1),
                        b = std::min(high, static_cast<float>(y1) + 1);
            float minX = std::numeric_limits<float>::max(),
                  maxX = std::numeric_limits<float>::lowest();
            auto reach = [&](float x) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            };
            // Inside a band a triangle is widest at a corner or where an edge crosses one of the
            // band's lines, so these points give the full reach.
            for (int i = 0; i < 3; ++i) {
                if (ys[i] >= a && ys[i] <= b) reach(xs[i]);
                // Where each edge crosses the band's lower and upper lines.
                const int j = (i + 1) % 3;
                for (float line : {a, b}) {
                    if ((ys[i] - line) * (ys[j] - line) > 0 || ys[i] == ys[j]) continue;
                    reach(xs[i] + (xs[j] - xs[i]) * (line - ys[i]) / (ys[j] - ys[i]));
                }
            }
            if (minX > maxX) continue;
            const int x0 = static_cast<int>(std::floor(minX)) - 1,
                      x1 = static_cast<int>(std::ceil(maxX)) + 1;
            region.add({x0, y0, x1 - x0, y1 - y0});
        }
    }
}

void DamageTracker::addQuads(DamageRegion& region, const std::vector<SeenQuad>& quads) const {
    for (const SeenQuad& quad : quads) addQuad(region, quad);
}

// Each call changes what is remembered: this list becomes what the next call compares with, so
// call it once for each frame and keep the result.
DamageRegion DamageTracker::compare(const DrawList& list) {
    ++comparisons_;
    DamageRegion damage(screen_);
    bool forgotten = forgotten_;
    forgotten_ = false;
    if (forgotten) {
        damage.setWhole();
        seen_.clear();
    }
    const auto& vertices = list.vertices();
    const auto& commands = list.commands();
    // Moves only forward, so the spans' quads must come in the order of the commands. With
    // commands of quads 0 to 3 and 4 to 9, quad 4 moves it on because 0 + 4 <= 4.
    std::size_t command = 0;
    std::uint32_t order = 0, latestOrder = 0;
    bool anyBefore = false;
    for (const DrawnSpan& span : list.spans()) {
        quads_.clear();
        Hash spanHash;
        for (std::uint32_t q = span.firstQuad; q < span.firstQuad + span.quadCount; ++q) {
            while (command + 1 < commands.size() &&
                   commands[command].firstQuad + commands[command].quadCount <= q)
                ++command;
            Hash hash;
            if (command < commands.size()) {
                const DrawCommand& c = commands[command];
                // The command's own number is left out: quads batched differently but drawn alike
                // hash the same.
                hash.add(c.texture ? c.texture->serial() : 0);
                hash.add(c.blend);
                unsigned version = c.texture ? c.texture->version() : 0;
                hash.add(version);
            }
            SeenQuad& quad = quads_.emplace_back();
            // Held along with the quad, so its old place can be worked out after the texture has
            // changed its picture or is gone.
            quad.coverage = command < commands.size() && commands[command].texture
                                ? commands[command].texture->coverage()
                                : nullptr;
            quad.blank = true;
            for (std::size_t i = 0; i < 4; ++i) {
                const QuadVertex& corner = vertices[static_cast<std::size_t>(q) * 4 + i];
                hash.add(corner.x);
                hash.add(corner.y);
                hash.add(corner.u);
                hash.add(corner.v);
                const std::uint8_t tint[4] = {corner.r, corner.g, corner.b, corner.a};
                hash.add(tint);
                quad.x[i] = corner.x;
                quad.y[i] = corner.y;
                quad.u[i] = corner.u;
                quad.v[i] = corner.v;
                // All four channels must be zero: with alpha 0 alone, the colour would still be
                // added to the screen.
                quad.blank = quad.blank && !(corner.r | corner.g | corner.b | corner.a);
            }
            quad.hash = hash.value;
            spanHash.add(quad.hash);
        }
        auto [it, fresh] = seen_.try_emplace(span.node);
        Seen& before = it->second;
        if (fresh) {
            if (!forgotten) addQuads(damage, quads_);
        } else {
            // A node drawn earlier than one it used to be drawn after may now cover it: both
            // places hold the pixels they share, so one of them being redrawn is enough.
            bool reordered = anyBefore && before.order < latestOrder;
            // latestOrder is the highest old position met so far. With old order A, B, C and new
            // order C, A, B, C raises it to 2, then A (0) and B (1) fall below it and are marked,
            // while C is not.
            if (before.order > latestOrder || !anyBefore) latestOrder = before.order;
            anyBefore = true;
            if (forgotten) {
            } else if (reordered) {
                addQuads(damage, before.quads);
                addQuads(damage, quads_);
            } else if (before.hash != spanHash.value) {
                // Quad by quad: where the n-th quad is the same as before, every pixel it covers
                // meets the same quads in the same order, unless another changed quad covers it.
                const std::size_t common = std::min(before.quads.size(), quads_.size());
                for (std::size_t i = 0; i < common; ++i)
                    if (before.quads[i].hash != quads_[i].hash) {
                        // The old place has to show what was under it, the new place the quad
                        // itself.
                        addQuad(damage, before.quads[i]);
                        addQuad(damage, quads_[i]);
                    }
                for (std::size_t i = common; i < before.quads.size(); ++i)
                    addQuad(damage, before.quads[i]);
                for (std::size_t i = common; i < quads_.size(); ++i) addQuad(damage, quads_[i]);
            }
        }
        before.quads.swap(quads_);
        before.hash = spanHash.value;
        before.order = order++;
        before.frame = comparisons_;
    }
    // Whatever drew before and draws nothing now (hidden, removed, faded out) leaves its old quads.
    for (auto it = seen_.begin(); it != seen_.end();) {
        if (it->second.frame == comparisons_) {
            ++it;
            continue;
        }
        // After a forget the whole screen is marked already.
        if (!forgotten) addQuads(damage, it->second.quads);
        it = seen_.erase(it);
    }
    return damage;
}

// Age 1 is a buffer holding the frame before, which needs only `current`; age 3 adds history_[0]
// and history_[1]. Age 0 means unknown contents, so everything is redrawn, as for a buffer older
// than the history.
DamageRegion DamageTracker::forBufferAge(int age, const DamageRegion& current) const {
    if (age <= 0 || static_cast<std::size_t>(age - 1) > history_.size())
        return DamageRegion::whole(screen_);
    DamageRegion region = current;
    for (int i = 0; i < age - 1; ++i) region.add(history_[static_cast<std::size_t>(i)]);
    return region;
}

// Newest first, as forBufferAge counts. With kHistory regions kept, ages up to kHistory + 1 can be
// served.
void DamageTracker::drawn(const DamageRegion& current) {
    ++framesDrawn_;
    history_.push_front(current);
    if (history_.size() > kHistory) history_.pop_back();
}

}  // namespace eng
