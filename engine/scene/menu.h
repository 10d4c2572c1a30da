// Image buttons and the menu that holds them. A menu claims a touch that begins on one of its
// items and swallows it; the item shows its pressed picture while held and calls its callback
// when the touch ends on it.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

namespace eng {

class MenuItemImage : public Sprite {
  public:
    using Callback = std::function<void(Ref* sender)>;
    static MenuItemImage* create(const std::string& normalPicture,
                                 const std::string& pressedPicture, Callback callback);
    // Binds a member callback of `target`, e.g. `create(a, b, this, &MenuScene::menuCallback)`.
    template <class T>
    static MenuItemImage* create(const std::string& normalPicture,
                                 const std::string& pressedPicture, T* target,
                                 void (T::*method)(Ref*)) {
        return create(normalPicture, pressedPicture,
                      [target, method](Ref* sender) { (target->*method)(sender); });
    }

    std::string typeName() const override { return "MenuItemImage"; }
    const std::string& pressedPicturePath() const;
    Texture* pressedPicture() const { return pressed_.get(); }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) {
        if (selected != selected_) noteDrawnChange();
        selected_ = selected;
    }
    void activate();
    void draw(DrawList& list, const Affine& world) const override;

  private:
    MenuItemImage() = default;
    RefPtr<Texture> pressed_;
    Callback callback_;
    bool selected_ = false;
};

class Menu : public Node {
  public:
    static Menu* create(std::initializer_list<MenuItemImage*> items);
    std::string typeName() const override { return "Menu"; }

    // Touch routing, from the director. `claim` takes a touch that begins on an item.
    bool claim(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void touchCancelled(const Touch& touch);
    bool tracking() const { return held_ != nullptr; }

  private:
    Menu();
    MenuItemImage* itemAt(Vec2 worldPoint) const;
    MenuItemImage* held_ = nullptr;  // a child, owned by the tree
    int heldTouch_ = -1;
};

}  // namespace eng
