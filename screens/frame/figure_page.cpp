/*
 * Builds the heroine and then copies her parts into the page's inherited fields, which
 * `afterLeftFoot` therefore runs too early to see.
 */
#include "screens/frame/figure_page.h"

namespace talvorinda {

Heroine FigurePage::buildFigure(const FigureSettings& settings,
                                const std::function<void(eng::Sprite* body)>& afterLeftFoot) {
    Heroine heroine = buildHeroine(this, settings, afterLeftFoot);
    static_cast<FigureParts&>(*this) = heroine.parts;
    return heroine;
}

}  // namespace talvorinda
