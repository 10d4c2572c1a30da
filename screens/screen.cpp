#include "screens/screen.h"

namespace talvorinda {

namespace {
ScreenBuilder& installed() {
    static ScreenBuilder builder = nullptr;
    return builder;
}
}  // namespace

void setScreenBuilder(ScreenBuilder builder) { installed() = builder; }

eng::Scene* buildScreenScene(int screen) { return installed() ? installed()(screen) : nullptr; }

}  // namespace talvorinda
