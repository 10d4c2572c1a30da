/*
 * Finds the leading draw commands that repeat from frame to frame by comparing each list with a
 * copy of the last one. DrawnPrefix holds that copy and counts matches up to the first difference;
 * StillPrefix turns those matches into a run length per command, so update has to see the frames
 * in order.
 */
#include "engine/render/still_prefix.h"

#include <algorithm>
#include <cstring>

#include "engine/image/texture.h"

namespace eng {

static_assert(sizeof(QuadVertex) == 20, "vertices are compared as bytes");

void DrawnPrefix::take(const DrawList& list, std::size_t commands) {
    const auto& all = list.commands();
    commands = std::min(commands, all.size());
    commands_.clear();
    std::size_t quads = 0;
    for (std::size_t i = 0; i < commands; ++i) {
        const DrawCommand& c = all[i];
        commands_.push_back({c.texture ? c.texture->serial() : 0,
                             c.texture ? c.texture->version() : 0, c.blend, c.quadCount});
        quads += c.quadCount;
    }
    // Commands follow one another in the list's quads, so the leading ones hold its first quads.
    vertices_.assign(list.vertices().begin(),
                     list.vertices().begin() + static_cast<std::ptrdiff_t>(quads * 4));
}

void DrawnPrefix::clear() {
    commands_.clear();
    vertices_.clear();
}

std::size_t DrawnPrefix::matching(const DrawList& list) const {
    const auto& all = list.commands();
    const auto& vertices = list.vertices();
    std::size_t n = 0, quad = 0;
    for (; n < commands_.size() && n < all.size(); ++n) {
        // The firstQuad test makes sure the list's quads are packed like the kept ones, so one
        // offset serves both vertex arrays.
        const DrawCommand& c = all[n];
        const Command& k = commands_[n];
        if (k.texture != (c.texture ? c.texture->serial() : 0) ||
            k.version != (c.texture ? c.texture->version() : 0) || k.blend != c.blend ||
            k.quadCount != c.quadCount || c.firstQuad != quad)
            break;
        // QuadVertex has no padding: equal bytes are the same vertices.
        if (std::memcmp(&vertices[static_cast<std::size_t>(quad) * 4], &vertices_[quad * 4],
                        sizeof(QuadVertex) * 4 * c.quadCount) != 0)
            break;
        quad += c.quadCount;
    }
    return n;
}

void StillPrefix::update(const DrawList& list) {
    // Compared before take overwrites the last frame.
    const std::size_t alike = last_.matching(list);
    // Shrinking drops the counts from the first difference on: with {3, 3, 1} and two alike, {4,
    // 4} remains, and a list of four commands makes it {4, 4, 0, 0}.
    alike_.resize(alike);
    for (int& frames : alike_) ++frames;
    alike_.resize(list.commands().size(), 0);
    last_.take(list);
    // A new command starts at 0, so it counts as still in its fourth identical frame.
    still_ = 0;
    while (still_ < alike_.size() && alike_[still_] >= kFrames) ++still_;
}

void StillPrefix::forget() {
    last_.clear();
    alike_.clear();
    still_ = 0;
}

}  // namespace eng
