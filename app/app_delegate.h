// The application object: once launched it configures the director and shows the title screen;
// background and foreground stop and start the animation loop, and nothing else.
#pragma once

#include "engine/scene/application.h"

namespace talvorinda {

class AppDelegate : public eng::Application {
  public:
    ~AppDelegate() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

}  // namespace talvorinda
