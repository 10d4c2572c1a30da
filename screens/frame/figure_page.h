// A story page that shows the heroine: the frame plus the figure's part fields (FigureParts, so
// the parts are listed once), which `cargarMorvika` fills through `buildFigure`.
#pragma once

#include "screens/frame/heroine_figure.h"
#include "screens/frame/story_page.h"

namespace talvorinda {

class FigurePage : public StoryPage, public FigureParts {
  protected:
    using StoryPage::StoryPage;
    // Builds the heroine on this page with its settings and keeps her parts in the fields.
    Heroine buildFigure(const FigureSettings& settings,
                        const std::function<void(eng::Sprite* body)>& afterLeftFoot = {});
    const FigureParts& parts() const { return *this; }
};

}  // namespace talvorinda
