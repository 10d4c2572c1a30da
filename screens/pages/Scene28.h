// The closing page: a reduced frame (background, home button, caption " The end " / " Fin "),
// the rate picture and the maker logo that open outside links, and the way back to page 27.
#pragma once

#include "engine/scene/label.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "screens/frame/story_page.h"

namespace talvorinda {

class Scene28 final : public eng::Layer {
  public:
    static Scene28* create() { return createScreen<Scene28>(); }
    static eng::Scene* scene() { return sceneOf<Scene28>(); }
    static const Captions kCaptions;

    std::string typeName() const override { return "Scene28"; }
    bool init() override;
    void touchesBegan(const std::vector<eng::Touch>& touches) override;
    void menuCallback(eng::Ref* sender);

    eng::Size winSize;
    eng::Label* captionLabel = nullptr;
    eng::Sprite* prevArrow = nullptr;
    eng::Sprite* makerLogo = nullptr;
    eng::Sprite* rateButton = nullptr;
};

}  // namespace talvorinda
