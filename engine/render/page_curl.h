// The shape of a page turning over. The page is a grid (32 × 24 cells) that wraps around a cone
// lying on it along a fold line: left of the fold the page lies flat, right of it the page rolls
// up and over the cone and then lies flipped, face down, on top. The fold starts at the lower right
// corner leaning right (so that corner lifts first, the cone being thinner at the bottom) and
// sweeps left until the whole page has gone past the left edge.
// `build` gives screen positions, texture coordinates, a light level per vertex, the triangles
// ordered far to near (so the page draws correctly without a depth buffer) and a shadow.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/scene/draw_list.h"

namespace eng {

class PageCurl {
  public:
    static constexpr int kColumns = 32;
    static constexpr int kRows = 24;

    // The page of `size` at `progress` 0 (flat, in place) .. 1 (gone past the left edge).
    void build(double progress, Size size, int columns = kColumns, int rows = kRows);

    // Page points; texture coordinates on the flat page with v = 0 at the bottom (as offscreen
    // textures have it); the tint is the light: white where the page lies flat, darker where the
    // roll turns away.
    const std::vector<QuadVertex>& vertices() const { return vertices_; }
    // Triangles, three indices each, farthest first.
    const std::vector<std::uint16_t>& indices() const { return indices_; }
    // The soft shadow the lifted page casts on the page beneath, as quads (corners in DrawList
    // order) of premultiplied black; drawn before the page itself.
    const std::vector<QuadVertex>& shadow() const { return shadow_; }
    // The part of the turning page that lands on the window, in texture coordinates (u and v
    // from 0 to 1): what of its picture this frame can show.
    const Rect& shownPart() const { return shownPart_; }
    // Left of this x (page points) the turning page lies flat over the whole height and hides
    // the page beneath; the shadow and the roll lie right of it.
    double flatUntil() const { return flatUntil_; }

  private:
    std::vector<QuadVertex> vertices_;
    std::vector<float> depth_;
    std::vector<std::uint16_t> indices_;
    std::vector<std::pair<float, int>> order_;
    std::vector<QuadVertex> shadow_;
    Rect shownPart_;
    double flatUntil_ = 0;
};

}  // namespace eng
