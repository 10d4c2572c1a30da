#include "engine/image/text_pictures.h"

#include <iterator>

#include "engine/image/texture_cache.h"

namespace eng {

TextPictures& TextPictures::instance() {
    // Never destroyed, like the texture cache: labels may still be released while the process
    // exits.
    static TextPictures* pictures = new TextPictures();
    return *pictures;
}

const TextPictures::Picture& TextPictures::get(const std::string& text,
                                               const std::string& fontAsset, float size) {
    auto key = std::make_tuple(text, fontAsset, size, maxLineHeight());
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        // Only this cache holds them: no label shows them and no look ahead waits for them.
        for (auto old = pictures_.begin(); old != pictures_.end();)
            old = old->second.texture->refCount() == 1 ? pictures_.erase(old) : std::next(old);
        TextPicture made = rasterizeText(text, fontAsset, size);
        Picture picture{RefPtr<Texture>::adopt(Texture::fromImage(std::move(made.image))),
                        made.ink};
        it = pictures_.emplace(std::move(key), std::move(picture)).first;
    }
    TextureCache::instance().record(it->second.texture.get());
    return it->second;
}

}  // namespace eng
