#include "engine/image/texture_cache.h"

#include <algorithm>

#include "engine/core/asset_arrivals.h"
#include "engine/image/decode_worker.h"

namespace eng {

TextureCache& TextureCache::instance() {
    // Never destroyed: nodes and textures may still be released while the process exits.
    static TextureCache* cache = new TextureCache();
    return *cache;
}

Texture* TextureCache::get(const std::string& assetPath) {
    const bool onItsWay = assetOnItsWay(assetPath);
    auto it = textures_.find(assetPath);
    Texture* raw = nullptr;
    if (it != textures_.end()) {
        raw = it->second.get();
        raw->markUsed();
    } else if (onItsWay) {
        // A stand-in for a screen that only looks: kept nowhere, said nowhere, so the picture is
        // read once it has come.
        raw = Texture::fromAsset(assetPath, true);
        raw->autorelease();
        return raw;
    } else {
        auto texture = RefPtr<Texture>::adopt(Texture::fromAsset(assetPath, recording_));
        raw = texture.get();
        // A picture with a problem seen only ahead stays out of the cache, so the screen that
        // really shows it reports the problem.
        if (recording_ && raw->isPlaceholder()) {
            raw->retain();
            raw->autorelease();
            return raw;
        }
        textures_.emplace(assetPath, std::move(texture));
    }
    if (!raw->isPlaceholder()) record(raw);
    return raw;
}

void TextureCache::record(Texture* picture) {
    if (recording_ && std::none_of(recorded_.begin(), recorded_.end(),
                                   [&](const RefPtr<Texture>& t) { return t.get() == picture; }))
        recorded_.emplace_back(picture);
}

Texture* TextureCache::find(const std::string& assetPath) const {
    auto it = textures_.find(assetPath);
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::forEach(const std::function<void(Texture&)>& visit) {
    for (auto& [path, texture] : textures_) visit(*texture);
}

void TextureCache::clear() {
    ahead_.clear();
    recorded_.clear();
    recording_ = false;
    textures_.clear();
    DecodeWorker::instance().keepOnly({});
}

void TextureCache::startRecording() {
    recording_ = true;
    recorded_.clear();
}

std::vector<RefPtr<Texture>> TextureCache::stopRecording() {
    recording_ = false;
    return std::move(recorded_);
}

void TextureCache::lookAhead(std::vector<RefPtr<Texture>> pictures,
                             const std::set<const Texture*>& shown) {
    ahead_ = std::move(pictures);
    std::set<std::string> wanted;
    for (const RefPtr<Texture>& t : ahead_) {
        if (t->gpu || t->hasImage() || t->file().empty() || shown.count(t.get())) continue;
        wanted.insert(t->file());
    }
    DecodeWorker::instance().keepOnly(wanted);
    for (const RefPtr<Texture>& t : ahead_)
        if (wanted.count(t->file())) t->decodeAhead();
    evictUnused();
}

void TextureCache::evictUnused() {
    // Only the cache holds them (the ahead list and nodes hold the others). Placeholders stay, so
    // a missing picture is reported once.
    std::vector<std::pair<std::uint64_t, std::string>> unused;
    for (const auto& [path, texture] : textures_)
        if (texture->refCount() == 1 && !texture->isPlaceholder())
            unused.emplace_back(texture->lastUse(), path);
    std::sort(unused.begin(), unused.end(), std::greater<>());
    std::size_t kept = 0;
    for (const auto& [lastUse, path] : unused) {
        auto it = textures_.find(path);
        const std::size_t bytes = it->second->bytesHeld();
        if (kept + bytes <= budget_) {
            kept += bytes;
            continue;
        }
        textures_.erase(it);
    }
}

TextureFigures TextureCache::figures() const {
    TextureFigures f;
    for (const auto& [path, texture] : textures_)
        if (texture->gpu) {
            ++f.count;
            f.bytes += texture->gpu->bytes;
        }
    f.pending = DecodeWorker::instance().pending();
    return f;
}

}  // namespace eng
