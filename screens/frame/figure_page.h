// A story page that shows the heroine: the frame plus the figure's part fields, which
// `cargarMorvika` fills through `buildFigure`.
#pragma once

#include "screens/frame/heroine_figure.h"
#include "screens/frame/story_page.h"

namespace talvorinda {

class FigurePage : public StoryPage {
public:
    eng::Sprite* body = nullptr;
    eng::Sprite* leftFoot = nullptr;
    eng::Sprite* rightFoot = nullptr;
    eng::Sprite* bow = nullptr;
    eng::Sprite* tail = nullptr;
    eng::Sprite* head = nullptr;
    eng::Sprite* rightArmUp = nullptr;
    eng::Sprite* rightArm = nullptr;
    eng::Sprite* leftArm = nullptr;
    eng::Sprite* leftArmUp = nullptr;

protected:
    using StoryPage::StoryPage;
    // Builds the heroine on this page with its settings and keeps her parts in the fields.
    Heroine buildFigure(const FigureSettings& settings,
                        const std::function<void(eng::Sprite* body)>& afterLeftFoot = {});
    FigureParts parts() const {
        return {body, leftFoot, rightFoot, bow, tail, head, rightArmUp, rightArm, leftArm, leftArmUp};
    }
};

}  // namespace talvorinda
