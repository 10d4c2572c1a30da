// TrueType text. Its content size is its laid-out text: the widest line including leading and
// trailing blanks, by the number of lines times the line height; lines are centred. The text's
// picture is made when first drawn and again only when the text changes.
#pragma once

#include <string>

#include "engine/scene/sprite.h"

namespace eng {

struct Color3 {
    std::uint8_t r = 255, g = 255, b = 255;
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
    void draw(DrawList& list, const Affine& world) const override;

private:
    Label() = default;
    void relayout();

    std::string text_;
    std::string fontPath_;
    float fontSize_ = 0;
    Color3 color_;
    mutable bool pictureStale_ = true;
};

}  // namespace eng
