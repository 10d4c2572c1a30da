#include "engine/image/texture_cache.h"

namespace eng {

TextureCache& TextureCache::instance() {
    // Never destroyed: nodes and textures may still be released while the process exits.
    static TextureCache* cache = new TextureCache();
    return *cache;
}

Texture* TextureCache::get(const std::string& assetPath) {
    auto it = textures_.find(assetPath);
    if (it != textures_.end()) return it->second.get();
    auto texture = RefPtr<Texture>::adopt(Texture::fromAsset(assetPath));
    Texture* raw = texture.get();
    textures_.emplace(assetPath, std::move(texture));
    return raw;
}

Texture* TextureCache::find(const std::string& assetPath) const {
    auto it = textures_.find(assetPath);
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::forEach(const std::function<void(Texture&)>& visit) {
    for (auto& [path, texture] : textures_) visit(*texture);
}

void TextureCache::removeUnused() {
    std::erase_if(textures_, [](const auto& entry) { return entry.second->refCount() == 1; });
}

void TextureCache::clear() { textures_.clear(); }

}  // namespace eng
