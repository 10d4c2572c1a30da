#include "engine/scene/label.h"

#include <algorithm>

#include "engine/core/unseen_build.h"
#include "engine/image/text_pictures.h"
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
    // A screen built to look ahead is never drawn: its text's picture is made now, to go up
    // with its other pictures.
    if (UnseenBuild::active()) takePicture();
}

void Label::takePicture() {
    const TextPictures::Picture& picture =
        TextPictures::instance().get(text_, fontPath_, fontSize_);
    ink_ = picture.ink;
    const Size laidOut = contentSize();
    setTexture(picture.texture.get());
    setContentSize(laidOut);
    pictureStale_ = false;
}

void Label::drawPiece(DrawList& list, const Affine& world, float x0, float y0, float x1, float y1,
                      Color3 tint) const {
    const Size s = contentSize();
    const Size picture = texture()->size();
    if (x1 <= x0 || y1 <= y0 || picture.width <= 0 || picture.height <= 0) return;
    auto alpha = static_cast<unsigned>(opacity() + 0.5f);
    auto premultiply = [alpha](std::uint8_t c) {
        return static_cast<std::uint8_t>((c * alpha + 127) / 255);
    };
    QuadVertex q[4];
    // Picture rows count from the top, node space from the bottom; the picture holds the layout
    // box at its ink's margins.
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y1, y1, y0, y0};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = world.apply({xs[i], s.height - ys[i]});
        q[i] = {p.x,
                p.y,
                (xs[i] + static_cast<float>(ink_.left)) / picture.width,
                (ys[i] + static_cast<float>(ink_.top)) / picture.height,
                premultiply(tint.r),
                premultiply(tint.g),
                premultiply(tint.b),
                static_cast<std::uint8_t>(alpha)};
    }
    list.addQuad(texture(), BlendMode::Premultiplied, q);
}

void Label::draw(DrawList& list, const Affine& world) const {
    // The picture is a cache of the text; taking it does not change the label.
    if (pictureStale_) const_cast<Label*>(this)->takePicture();
    if (!texture() || opacity() <= 0) return;
    // Ink past the content box (an accent above a capped line) is drawn there too; the content
    // size, and so the layout, stays the text's.
    const Size s = contentSize();
    const float inkLeft = -static_cast<float>(ink_.left), inkTop = -static_cast<float>(ink_.top);
    const float inkRight = s.width + static_cast<float>(ink_.right);
    const float inkBottom = s.height + static_cast<float>(ink_.bottom);
    if (!lit_) {
        drawPiece(list, world, inkLeft, inkTop, inkRight, inkBottom, color_);
        return;
    }
    // Line by line: a line with lit characters is cut into the part before, the lit part and the
    // part after. The cuts fall in the middle of the neighbouring characters (for words, their
    // blanks), so a glyph that reaches past its pen span is not split.
    const std::vector<CharSpan>& chars = layout_.chars;
    const int lines = static_cast<int>(layout_.lineWidths.size());
    for (int line = 0; line < lines; ++line) {
        const float top = line == 0 ? inkTop : layout_.lineHeight * static_cast<float>(line);
        const float bottom =
            line + 1 == lines ? inkBottom : layout_.lineHeight * static_cast<float>(line + 1);
        int first = -1, last = -1;
        for (int i = lit_->first; i <= lit_->last; ++i)
            if (chars[i].line == line && chars[i].x1 > chars[i].x0) {
                if (first < 0) first = i;
                last = i;
            }
        if (first < 0) {
            drawPiece(list, world, inkLeft, top, inkRight, bottom, color_);
            continue;
        }
        auto neighbour = [&](int i) {
            return i >= 0 && i < static_cast<int>(chars.size()) && chars[i].line == line &&
                   chars[i].x1 > chars[i].x0;
        };
        const float left =
            neighbour(first - 1) ? (chars[first - 1].x0 + chars[first - 1].x1) / 2 : inkLeft;
        const float right =
            neighbour(last + 1) ? (chars[last + 1].x0 + chars[last + 1].x1) / 2 : inkRight;
        drawPiece(list, world, inkLeft, top, left, bottom, color_);
        drawPiece(list, world, left, top, right, bottom, litColor_);
        drawPiece(list, world, right, top, inkRight, bottom, color_);
    }
}

}  // namespace eng
