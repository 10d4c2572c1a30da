/*
 * Creates autoreleased sprites from a path or a texture and draws one as a single quad. Both
 * creators end in setTexture, which sizes the node to its picture. drawTexture stretches the
 * texture it is given over that size, tinted by r, g, b.
 */
#include "engine/scene/sprite.h"

#include "engine/image/texture.h"
#include "engine/image/texture_cache.h"

namespace eng {

Sprite* Sprite::create(const std::string& picturePath) {
    return createWithTexture(TextureCache::instance().get(picturePath));
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    auto* sprite = new Sprite();
    sprite->setTexture(texture);
    sprite->autorelease();
    return sprite;
}

void Sprite::setTexture(Texture* texture) {
    // The same texture again notes no change here, though the content size is still reset from it.
    if (texture != texture_.get()) noteDrawnChange();
    texture_ = RefPtr<Texture>(texture);
    setContentSize(texture ? texture->size() : Size());
}

const std::string& Sprite::picturePath() const {
    static const std::string none;
    return texture_ ? texture_->path() : none;
}

void Sprite::drawTexture(DrawList& list, const Affine& world, Texture* texture, std::uint8_t r,
                         std::uint8_t g, std::uint8_t b) const {
    if (!texture || opacity() <= 0) return;
    Size s = contentSize();
    auto alpha = static_cast<unsigned>(opacity() + 0.5f);
    // Adding 127 rounds to nearest: c = 100 at alpha 128 gives 12927 / 255 = 50; c = 255 gives
    // alpha itself.
    auto premultiply = [alpha](std::uint8_t c) {
        return static_cast<std::uint8_t>((c * alpha + 127) / 255);
    };
    QuadVertex q[4];
    const float xs[4] = {0, s.width, 0, s.width}, ys[4] = {0, 0, s.height, s.height};
    // v runs against y: the y = 0 edge takes v = 1.
    const float us[4] = {0, 1, 0, 1}, vs[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = world.apply({xs[i], ys[i]});
        q[i] = {p.x,
                p.y,
                us[i],
                vs[i],
                premultiply(r),
                premultiply(g),
                premultiply(b),
                static_cast<std::uint8_t>(alpha)};
    }
    list.addQuad(texture, BlendMode::Premultiplied, q);
}

void Sprite::draw(DrawList& list, const Affine& world) const {
    drawTexture(list, world, texture_.get());
}

}  // namespace eng
