// The title screen: the cover with the title and subtitle in the chosen language, the two flags
// (the choice is stored at once and announced), the sound toggle, the config link and the corner
// picture link. A touch anywhere else turns to page 1.
#pragma once

#include <vector>

#include "engine/scene/label.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "screens/screen.h"

namespace talvorinda {

class MenuScene final : public eng::Layer {
  public:
    static MenuScene* create() { return createScreen<MenuScene>(); }
    static eng::Scene* scene() { return sceneOf<MenuScene>(); }

    std::string typeName() const override { return "MenuScene"; }
    bool init() override;
    void touchesBegan(const std::vector<eng::Touch>& touches) override;
    void menuCallback(eng::Ref* sender);

    eng::Size winSize;
    eng::Sprite* languageMarker = nullptr;
    eng::MenuItemImage* englishFlag = nullptr;
    eng::MenuItemImage* spanishFlag = nullptr;
    eng::MenuItemImage* soundItem = nullptr;
    eng::Sprite* soundOffPicture = nullptr;
    eng::Sprite* kidsPicture = nullptr;
    eng::Label* titleLabel = nullptr;
    eng::Label* subtitleLabel = nullptr;

  private:
    void chooseLanguage(int language);
};

}  // namespace talvorinda
