/*
 * Holds one function pointer for the whole program and builds or opens screens by number through
 * it.
 */
#include "screens/screen.h"

#include "engine/scene/director.h"

namespace talvorinda {

namespace {
ScreenBuilder& installed() {
    static ScreenBuilder builder = nullptr;
    return builder;
}
}  // namespace

void setScreenBuilder(ScreenBuilder builder) { installed() = builder; }

eng::Scene* buildScreenScene(int screen) { return installed() ? installed()(screen) : nullptr; }

void openScreen(int screen, const eng::TransitionRequest& transition) {
    // The number is captured by value because the scene is built later, possibly after this call
    // has returned.
    eng::Director::instance().replaceSceneWhenReady([screen] { return buildScreenScene(screen); },
                                                    transition);
}

}  // namespace talvorinda
