#include "engine/scene/label.h"

#include "engine/image/font.h"
#include "engine/image/texture.h"

namespace eng {

Label* Label::create(const std::string& text, const std::string& fontPath, float fontSize) {
    auto* label = new Label();
    label->text_ = text;
    label->fontPath_ = fontPath;
    label->fontSize_ = fontSize;
    label->relayout();
    label->autorelease();
    return label;
}

void Label::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    noteDrawnChange();
    relayout();
}

void Label::relayout() {
    setContentSize(layoutText(text_, fontPath_, fontSize_).size);
    pictureStale_ = true;
}

void Label::draw(DrawList& list, const Affine& world) const {
    if (pictureStale_) {
        // The picture is a cache of the text; remaking it does not change the label.
        auto* self = const_cast<Label*>(this);
        Image picture = rasterizeText(text_, fontPath_, fontSize_);
        Size laidOut = contentSize();
        if (texture()) {
            texture()->setImage(std::move(picture));
        } else {
            auto made = RefPtr<Texture>::adopt(Texture::fromImage(std::move(picture)));
            self->setTexture(made.get());
        }
        self->setContentSize(laidOut);
        pictureStale_ = false;
    }
    drawTexture(list, world, texture(), color_.r, color_.g, color_.b);
}

}  // namespace eng
