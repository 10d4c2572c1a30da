// The pictures of label texts, shared by every label of the same text, font and size. A screen
// built unseen to look ahead makes its labels' pictures then, in an idle frame, and they go up to
// the GPU ahead with the screen's other pictures; the screen built for real finds them made, so
// the first frame of a page turn neither rasterises nor uploads its captions. A picture is kept
// while a label or the look ahead holds it.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "engine/core/ref.h"
#include "engine/image/font.h"
#include "engine/image/texture.h"

namespace eng {

class TextPictures {
  public:
    struct Picture {
        RefPtr<Texture> texture;  // never changed once made: labels share it
        TextInk ink;
    };

    static TextPictures& instance();

    // The text's picture, made now unless it is held already. While the texture cache records a
    // screen's pictures, it is recorded with them.
    const Picture& get(const std::string& text, const std::string& fontAsset, float size);
    std::size_t size() const { return pictures_.size(); }
    // Every picture is made again (a font file changed).
    void clear() { pictures_.clear(); }

  private:
    // Text, font, size and the line height cap it was laid out under.
    std::map<std::tuple<std::string, std::string, float, float>, Picture> pictures_;
};

}  // namespace eng
