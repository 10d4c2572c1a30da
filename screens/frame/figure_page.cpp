#include "screens/frame/figure_page.h"

namespace talvorinda {

Heroine FigurePage::buildFigure(const FigureSettings& settings,
                                const std::function<void(eng::Sprite* body)>& afterLeftFoot) {
    Heroine heroine = buildHeroine(this, settings, afterLeftFoot);
    const FigureParts& p = heroine.parts;
    body = p.body;
    leftFoot = p.leftFoot;
    rightFoot = p.rightFoot;
    bow = p.bow;
    tail = p.tail;
    head = p.head;
    rightArmUp = p.rightArmUp;
    rightArm = p.rightArm;
    leftArm = p.leftArm;
    leftArmUp = p.leftArmUp;
    return heroine;
}

}  // namespace talvorinda
