#include "engine/render/damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/image/texture.h"

namespace eng {

bool PixelRect::touches(const PixelRect& o) const {
    return x <= o.x + o.width && o.x <= x + width && y <= o.y + o.height && o.y <= y + height;
}

bool PixelRect::intersects(const PixelRect& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
}

PixelRect PixelRect::united(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    int x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::clipped(const PixelRect& b) const {
    int x0 = std::max(x, b.x), y0 = std::max(y, b.y);
    int x1 = std::min(x + width, b.x + b.width), y1 = std::min(y + height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

DamageRegion DamageRegion::whole(PixelRect bounds) {
    DamageRegion region(bounds);
    region.setWhole();
    return region;
}

void DamageRegion::setWhole() {
    whole_ = true;
    rects_.clear();
}

void DamageRegion::add(PixelRect rect) {
    if (whole_) return;
    rect = rect.clipped(bounds_);
    if (rect.empty()) return;
    rects_.push_back(rect);
    mergeTouching();
    while (rects_.size() > kMaxRects) {
        // The pair whose union adds the fewest pixels becomes one.
        std::size_t bestA = 0, bestB = 1;
        long long bestGrowth = std::numeric_limits<long long>::max();
        for (std::size_t a = 0; a < rects_.size(); ++a)
            for (std::size_t b = a + 1; b < rects_.size(); ++b) {
                long long growth =
                    rects_[a].united(rects_[b]).area() - rects_[a].area() - rects_[b].area();
                if (growth < bestGrowth) {
                    bestGrowth = growth;
                    bestA = a;
                    bestB = b;
                }
            }
        rects_[bestA] = rects_[bestA].united(rects_[bestB]);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bestB));
        mergeTouching();
    }
    if (static_cast<double>(area()) > kWholeShare * static_cast<double>(bounds_.area())) setWhole();
}

void DamageRegion::mergeTouching() {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t a = 0; a < rects_.size() && !merged; ++a)
            for (std::size_t b = a + 1; b < rects_.size() && !merged; ++b)
                if (rects_[a].touches(rects_[b])) {
                    rects_[a] = rects_[a].united(rects_[b]);
                    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(b));
                    merged = true;
                }
    }
}

void DamageRegion::add(const DamageRegion& other) {
    if (other.whole_) setWhole();
    for (const PixelRect& r : other.rects_) add(r);
}

std::vector<PixelRect> DamageRegion::rects() const {
    if (whole_) return {bounds_};
    return rects_;
}

long long DamageRegion::area() const {
    if (whole_) return bounds_.area();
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

void DamageTracker::forget() { forgotten_ = true; }

PixelRect DamageTracker::toPixels(const PointBox& b) const {
    // One pixel more on every side: linear filtering and rounding in the rasteriser stay inside.
    auto x0 = static_cast<int>(std::floor(static_cast<float>(screen_.x) + b.minX * scaleX_)) - 1;
    auto y0 = static_cast<int>(std::floor(static_cast<float>(screen_.y) + b.minY * scaleY_)) - 1;
    auto x1 = static_cast<int>(std::ceil(static_cast<float>(screen_.x) + b.maxX * scaleX_)) + 1;
    auto y1 = static_cast<int>(std::ceil(static_cast<float>(screen_.y) + b.maxY * scaleY_)) + 1;
    return {x0, y0, x1 - x0, y1 - y0};
}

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
        add(&v, sizeof v);
    }
};

}  // namespace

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
    std::size_t command = 0;
    std::uint32_t order = 0, latestOrder = 0;
    bool anyBefore = false;
    for (const DrawnSpan& span : list.spans()) {
        PointBox box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
        Hash hash;
        for (std::uint32_t q = span.firstQuad; q < span.firstQuad + span.quadCount; ++q) {
            while (command + 1 < commands.size() &&
                   commands[command].firstQuad + commands[command].quadCount <= q)
                ++command;
            if (command < commands.size()) {
                const DrawCommand& c = commands[command];
                hash.add(c.texture);
                hash.add(c.blend);
                unsigned version = c.texture ? c.texture->version() : 0;
                hash.add(version);
            }
            for (std::size_t v = static_cast<std::size_t>(q) * 4;
                 v < static_cast<std::size_t>(q) * 4 + 4; ++v) {
                const QuadVertex& corner = vertices[v];
                hash.add(corner.x);
                hash.add(corner.y);
                hash.add(corner.u);
                hash.add(corner.v);
                const std::uint8_t tint[4] = {corner.r, corner.g, corner.b, corner.a};
                hash.add(tint);
                box.minX = std::min(box.minX, corner.x);
                box.minY = std::min(box.minY, corner.y);
                box.maxX = std::max(box.maxX, corner.x);
                box.maxY = std::max(box.maxY, corner.y);
            }
        }
        Seen now{box, hash.value, order++, comparisons_};
        auto [it, fresh] = seen_.try_emplace(span.node, now);
        if (fresh) {
            if (!forgotten) damage.add(toPixels(box));
            continue;
        }
        Seen& before = it->second;
        // A node drawn earlier than one it used to be drawn after may now cover it: both boxes
        // hold the pixels they share, so one of them being redrawn is enough.
        bool reordered = anyBefore && before.order < latestOrder;
        if (before.order > latestOrder || !anyBefore) latestOrder = before.order;
        anyBefore = true;
        if (!forgotten && (before.hash != now.hash || !(before.box == now.box) || reordered)) {
            damage.add(toPixels(before.box));
            damage.add(toPixels(box));
        }
        before = now;
    }
    // Whatever drew before and draws nothing now (hidden, removed, faded out) leaves its old box.
    for (auto it = seen_.begin(); it != seen_.end();) {
        if (it->second.frame == comparisons_) {
            ++it;
            continue;
        }
        if (!forgotten) damage.add(toPixels(it->second.box));
        it = seen_.erase(it);
    }
    return damage;
}

DamageRegion DamageTracker::forBufferAge(int age, const DamageRegion& current) const {
    if (age <= 0 || static_cast<std::size_t>(age - 1) > history_.size())
        return DamageRegion::whole(screen_);
    DamageRegion region = current;
    for (int i = 0; i < age - 1; ++i) region.add(history_[static_cast<std::size_t>(i)]);
    return region;
}

void DamageTracker::drawn(const DamageRegion& current) {
    ++framesDrawn_;
    history_.push_front(current);
    if (history_.size() > kHistory) history_.pop_back();
}

}  // namespace eng
