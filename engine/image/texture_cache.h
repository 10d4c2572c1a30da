// Picture path → texture, so a picture used by many nodes is read and uploaded once.
// The cache holds a reference to each texture. Memory follows the reader: when a screen has been
// released, `lookAhead` is handed the pictures of the screens one step away (recorded while they
// were built unseen); it keeps those, starts decoding the missing ones on the decode worker, and
// lets go of every picture no node uses beyond a small budget of the most recently used ones.
// It does not know screens or GL: the director says when, the renderer uploads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/image/texture.h"

namespace eng {

struct TextureFigures {
    std::size_t count = 0;    // textures with a GPU copy
    std::size_t bytes = 0;    // their GPU bytes
    std::size_t pending = 0;  // decodes waiting on the worker
};

class TextureCache {
  public:
    // Pictures no node uses are kept up to this many bytes, so a step back shows at once.
    static constexpr std::size_t kDefaultBudget = 16u << 20;

    static TextureCache& instance();

    // Never null: a picture that cannot be read comes back as a placeholder texture.
    Texture* get(const std::string& assetPath);
    // The cached texture, or null, without loading anything.
    Texture* find(const std::string& assetPath) const;
    void forEach(const std::function<void(Texture&)>& visit);
    std::size_t size() const { return textures_.size(); }
    void clear();

    // Between these two calls every picture asked for is noted, and a problem with a new picture
    // is kept quiet (it is reported when a screen really uses it).
    void startRecording();
    std::vector<RefPtr<Texture>> stopRecording();
    // A picture made in memory that the screen being recorded needs (a label's text); nothing
    // when not recording.
    void record(Texture* picture);
    // The pictures the next screens will need: held, and decoded ahead unless already on the GPU
    // or in memory, or `shown` now (those are drawn at once anyway). Decodes of pictures not
    // among them are cancelled; then unused pictures beyond the budget go.
    void lookAhead(std::vector<RefPtr<Texture>> pictures,
                   const std::set<const Texture*>& shown = {});
    const std::vector<RefPtr<Texture>>& ahead() const { return ahead_; }
    void setBudget(std::size_t bytes) { budget_ = bytes; }
    std::size_t budget() const { return budget_; }
    // The one rule for letting pictures go: those no node uses go, except the most recent ones up
    // to the budget, and placeholders (so a missing picture is reported once).
    void evictUnused();
    TextureFigures figures() const;

  private:
    std::map<std::string, RefPtr<Texture>, std::less<>> textures_;
    std::vector<RefPtr<Texture>> ahead_;
    bool recording_ = false;
    std::vector<RefPtr<Texture>> recorded_;
    std::size_t budget_ = kDefaultBudget;
};

}  // namespace eng
