// A picture on the screen. Its content size is the picture's size; its anchor starts at the centre.
#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/image/texture.h"
#include "engine/scene/draw_list.h"
#include "engine/scene/node.h"

namespace eng {

class Sprite : public Node {
  public:
    // From an asset path, through the texture cache. A missing picture shows the placeholder.
    static Sprite* create(const std::string& picturePath);
    static Sprite* createWithTexture(Texture* texture);

    std::string typeName() const override { return "Sprite"; }
    Texture* texture() const { return texture_.get(); }
    void setTexture(Texture* texture);
    const std::string& picturePath() const;
    void draw(DrawList& list, const Affine& world) const override;

  protected:
    Sprite() { setAnchorPoint({0.5f, 0.5f}); }
    // Draws `texture` over the node's content rectangle with the node's opacity.
    void drawTexture(DrawList& list, const Affine& world, Texture* texture, std::uint8_t r = 255,
                     std::uint8_t g = 255, std::uint8_t b = 255) const;

  private:
    RefPtr<Texture> texture_;
};

}  // namespace eng
