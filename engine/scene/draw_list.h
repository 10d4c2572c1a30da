// What a frame draws, as textured quads in drawing order. Nodes add their quads while the tree is
// visited; the renderer draws each run of quads with the same texture and blend with one binding.
// When asked to, the list also records which node drew which quads, so the renderer can tell which
// parts of the screen changed since the frame before.
#pragma once

#include <cstdint>
#include <vector>

namespace eng {

class Texture;

enum class BlendMode : std::uint8_t {
    Premultiplied,  // source over, colours premultiplied by alpha
    Additive,       // light adds up (fireworks)
};

struct QuadVertex {
    float x = 0, y = 0;  // window points, origin lower left
    float u = 0, v = 0;  // texture coordinates, v = 0 at the picture's top row
    std::uint8_t r = 255, g = 255, b = 255, a = 255;  // premultiplied tint
};

struct DrawCommand {
    Texture* texture = nullptr;
    BlendMode blend = BlendMode::Premultiplied;
    std::uint32_t firstQuad = 0;
    std::uint32_t quadCount = 0;
};

// The quads one node drew, in drawing order.
struct DrawnSpan {
    unsigned long long node = 0;  // Node::serial()
    std::uint32_t firstQuad = 0;
    std::uint32_t quadCount = 0;
};

class DrawList {
  public:
    // Corners in the order lower left, lower right, upper left, upper right.
    void addQuad(Texture* texture, BlendMode blend, const QuadVertex (&corners)[4]);
    void clear() {
        vertices_.clear();
        commands_.clear();
        spans_.clear();
    }
    // Whether visits record each node's span of quads (off by default: most lists need none).
    void setRecordsSpans(bool on) { recordsSpans_ = on; }
    bool recordsSpans() const { return recordsSpans_; }
    void addSpan(unsigned long long node, std::size_t firstQuad) {
        if (!recordsSpans_ || quadCount() <= firstQuad) return;
        spans_.push_back({node, static_cast<std::uint32_t>(firstQuad),
                          static_cast<std::uint32_t>(quadCount() - firstQuad)});
    }
    const std::vector<DrawnSpan>& spans() const { return spans_; }
    const std::vector<QuadVertex>& vertices() const { return vertices_; }
    const std::vector<DrawCommand>& commands() const { return commands_; }
    std::size_t quadCount() const { return vertices_.size() / 4; }

  private:
    std::vector<QuadVertex> vertices_;
    std::vector<DrawCommand> commands_;
    std::vector<DrawnSpan> spans_;
    bool recordsSpans_ = false;
};

}  // namespace eng
