/*
 * Stores quads in one vertex array, extending the last draw command while texture and blend stay
 * the same.
 */
#include "engine/scene/draw_list.h"

namespace eng {

void DrawList::addQuad(Texture* texture, BlendMode blend, const QuadVertex (&corners)[4]) {
    // Counted before the insert, so it is the new quad's index.
    auto quad = static_cast<std::uint32_t>(quadCount());
    vertices_.insert(vertices_.end(), corners, corners + 4);
    if (!commands_.empty() && commands_.back().texture == texture &&
        commands_.back().blend == blend) {
        ++commands_.back().quadCount;
        return;
    }
    commands_.push_back({texture, blend, quad, 1});
}

}  // namespace eng
