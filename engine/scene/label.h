// TrueType text. Its content size is its laid-out text: the widest line including leading and
// trailing blanks, by the number of lines times the line height; lines are centred. The text's
// picture is taken when first drawn (or built unseen) and again only when the text changes, from
// the pictures labels share (TextPictures); it holds every glyph's ink whole, so it is drawn past
// the content box where ink reaches out (accents above a capped line).
//
// A range of characters may be lit: drawn in a second colour from the same picture, so lighting
// another range never lays out or rasterises the text again and no letter moves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/image/font.h"
#include "engine/scene/sprite.h"

namespace eng {

struct Color3 {
    std::uint8_t r = 255, g = 255, b = 255;
};

// Characters (code points, line breaks included) `first` to `last` of a text, both included.
struct CharRange {
    int first = 0, last = 0;
    bool operator==(const CharRange&) const = default;
};

class Label : public Sprite {
  public:
    static Label* create(const std::string& text, const std::string& fontPath, float fontSize);

    std::string typeName() const override { return "Label"; }
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::string& fontPath() const { return fontPath_; }
    float fontSize() const { return fontSize_; }
    Color3 color() const { return color_; }
    void setColor(Color3 color) {
        if (color.r != color_.r || color.g != color_.g || color.b != color_.b) noteDrawnChange();
        color_ = color;
    }
    // Nothing lit, or a range of the text; a range that does not fit the text lights nothing.
    // Setting a new text clears it.
    void setLit(std::optional<CharRange> range);
    const std::optional<CharRange>& lit() const { return lit_; }
    Color3 litColor() const { return litColor_; }
    void setLitColor(Color3 color) {
        if (color.r != litColor_.r || color.g != litColor_.g || color.b != litColor_.b)
            noteDrawnChange();
        litColor_ = color;
    }
    void draw(DrawList& list, const Affine& world) const override;

  private:
    Label() = default;
    void relayout();
    // The text's picture, shared with every label of the same text, font and size.
    void takePicture();
    // Adds the part of the picture between pixel columns x0..x1 and rows y0..y1 (from its top).
    void drawPiece(DrawList& list, const Affine& world, float x0, float y0, float x1, float y1,
                   Color3 tint) const;

    std::string text_;
    std::string fontPath_;
    float fontSize_ = 0;
    Color3 color_;
    Color3 litColor_;
    std::optional<CharRange> lit_;
    TextLayout layout_;
    TextInk ink_;  // the picture's margins around the content box
    mutable bool pictureStale_ = true;
};

}  // namespace eng
