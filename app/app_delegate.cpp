#include "app/app_delegate.h"

#include "app/screen_registry.h"
#include "engine/scene/director.h"
#include "screens/screen.h"
#include "screens/title/menu_scene.h"

namespace talvorinda {

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    eng::Director& director = eng::Director::instance();
    director.attachView();
    director.setAnimationInterval(1.0 / 60);
    // The screens open one another through the book's table, which only the application knows.
    setScreenBuilder(buildScreen);
    director.setNeighbourBuilder(unseenNeighbourBuilds);
    director.runWithScene(MenuScene::scene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() { eng::Director::instance().stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { eng::Director::instance().startAnimation(); }

}  // namespace talvorinda
