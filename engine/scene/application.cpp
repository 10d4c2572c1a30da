/*
 * Remembers the application constructed last for instance(); run() turns a successful launch into
 * 0, a failed one into 1.
 */
#include "engine/scene/application.h"

namespace eng {

namespace {
Application* current = nullptr;
}

Application::Application() { current = this; }

Application::~Application() {
    if (current == this) current = nullptr;
}

Application* Application::instance() { return current; }

int Application::run() { return applicationDidFinishLaunching() ? 0 : 1; }

}  // namespace eng
