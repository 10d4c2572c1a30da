#include "engine/scene/label.h"

#include <algorithm>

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
    lit_.reset();
    relayout();
}

void Label::setLit(std::optional<CharRange> range) {
    const int count = static_cast<int>(layout_.chars.size());
    if (range && (range->first < 0 || range->last < range->first || range->last >= count))
        range.reset();
    bool same = range.has_value() == lit_.has_value() &&
                (!range || (range->first == lit_->first && range->last == lit_->last));
    if (!same) noteDrawnChange();
    lit_ = range;
}

void Label::relayout() {
    layout_ = layoutText(text_, fontPath_, fontSize_);
    setContentSize(layout_.size);
    pictureStale_ = true;
}

void Label::drawPiece(DrawList& list, const Affine& world, float x0, float y0, float x1, float y1,
                      Color3 tint) const {
    const Size s = contentSize();
    if (x1 <= x0 || y1 <= y0 || s.width <= 0 || s.height <= 0) return;
    auto alpha = static_cast<unsigned>(opacity() + 0.5f);
    auto premultiply = [alpha](std::uint8_t c) {
        return static_cast<std::uint8_t>((c * alpha + 127) / 255);
    };
    QuadVertex q[4];
    // Picture rows count from the top, node space from the bottom.
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y1, y1, y0, y0};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = world.apply({xs[i], s.height - ys[i]});
        q[i] = {p.x,
                p.y,
                xs[i] / s.width,
                ys[i] / s.height,
                premultiply(tint.r),
                premultiply(tint.g),
                premultiply(tint.b),
                static_cast<std::uint8_t>(alpha)};
    }
    list.addQuad(texture(), BlendMode::Premultiplied, q);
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
    if (!lit_) {
        drawTexture(list, world, texture(), color_.r, color_.g, color_.b);
        return;
    }
    if (!texture() || opacity() <= 0) return;
    // Line by line: a line with lit characters is cut into the part before, the lit part and the
    // part after. The cuts fall in the middle of the neighbouring characters (for words, their
    // blanks), so a glyph that reaches past its pen span is not split.
    const Size s = contentSize();
    const std::vector<CharSpan>& chars = layout_.chars;
    const int lines = static_cast<int>(layout_.lineWidths.size());
    for (int line = 0; line < lines; ++line) {
        const float top = layout_.lineHeight * static_cast<float>(line);
        const float bottom = line + 1 == lines ? s.height : top + layout_.lineHeight;
        int first = -1, last = -1;
        for (int i = lit_->first; i <= lit_->last; ++i)
            if (chars[i].line == line && chars[i].x1 > chars[i].x0) {
                if (first < 0) first = i;
                last = i;
            }
        if (first < 0) {
            drawPiece(list, world, 0, top, s.width, bottom, color_);
            continue;
        }
        auto neighbour = [&](int i) {
            return i >= 0 && i < static_cast<int>(chars.size()) && chars[i].line == line &&
                   chars[i].x1 > chars[i].x0;
        };
        const float left =
            neighbour(first - 1) ? (chars[first - 1].x0 + chars[first - 1].x1) / 2 : 0;
        const float right =
            neighbour(last + 1) ? (chars[last + 1].x0 + chars[last + 1].x1) / 2 : s.width;
        drawPiece(list, world, 0, top, left, bottom, color_);
        drawPiece(list, world, left, top, right, bottom, litColor_);
        drawPiece(list, world, right, top, s.width, bottom, color_);
    }
}

}  // namespace eng
