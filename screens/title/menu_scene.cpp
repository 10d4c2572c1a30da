#include "screens/title/menu_scene.h"

namespace talvorinda {

bool MenuScene::init() { return eng::Layer::init(); }
void MenuScene::touchesBegan(const std::vector<eng::Touch>&) {}
void MenuScene::menuCallback(eng::Ref*) {}

}  // namespace talvorinda
