// The application object the host's entry creates once per process. `run` calls back when
// launching has finished; the host's pause and resume reach it as background and foreground.
#pragma once

namespace eng {

class Application {
  public:
    virtual ~Application();
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // The one instance, or null before it is created.
    static Application* instance();
    // Calls applicationDidFinishLaunching.
    int run();

  protected:
    Application();
};

}  // namespace eng
