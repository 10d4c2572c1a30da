// Picture path → texture, so a picture used by many nodes is read and uploaded once.
// The cache holds a reference to each texture; `removeUnused` lets go of those no node uses.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/image/texture.h"

namespace eng {

class TextureCache {
public:
    static TextureCache& instance();

    // Never null: a picture that cannot be read comes back as a placeholder texture.
    Texture* get(const std::string& assetPath);
    // The cached texture, or null, without loading anything.
    Texture* find(const std::string& assetPath) const;
    void forEach(const std::function<void(Texture&)>& visit);
    std::size_t size() const { return textures_.size(); }
    void removeUnused();
    void clear();

private:
    std::map<std::string, RefPtr<Texture>, std::less<>> textures_;
};

}  // namespace eng
