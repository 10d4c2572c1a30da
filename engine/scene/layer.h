// A full-screen node that can take touches. Screens derive from it: `init` builds the screen,
// `touchesBegan` receives the set of touches that began and were not taken by a menu.
#pragma once

#include <vector>

#include "engine/scene/node.h"

namespace eng {

struct Touch {
    int id = 0;
    Vec2 location;  // window points, origin lower left
};

class Layer : public Node {
  public:
    std::string typeName() const override { return "Layer"; }
    // Fills the layer with the window; false when the layer cannot be set up.
    virtual bool init();
    virtual void touchesBegan(const std::vector<Touch>&) {}
    bool isTouchEnabled() const { return touchEnabled_; }
    void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }

  protected:
    Layer() = default;

  private:
    bool touchEnabled_ = false;
};

// The root of what the director shows: usually one screen layer.
class Scene : public Node {
  public:
    static Scene* create();
    std::string typeName() const override { return "Scene"; }
    // The class name of the screen it shows: its first layer's ("MenuScene", "Scene7").
    std::string screenName() const;

  protected:
    Scene();
};

}  // namespace eng
