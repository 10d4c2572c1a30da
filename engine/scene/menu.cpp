/*
 * Turns touches into button presses. A menu remembers one held item and the id of the touch that
 * holds it; claiming sets both, and moves, ends and cancels of other touches are ignored until
 * they are cleared. The item shows its pressed picture only while the finger is over it, and its
 * callback runs only when the touch ends there.
 */
#include "engine/scene/menu.h"

#include "engine/image/texture.h"
#include "engine/image/texture_cache.h"

namespace eng {

MenuItemImage* MenuItemImage::create(const std::string& normalPicture,
                                     const std::string& pressedPicture, Callback callback) {
    auto* item = new MenuItemImage();
    item->setTexture(TextureCache::instance().get(normalPicture));
    item->pressed_ = RefPtr<Texture>(TextureCache::instance().get(pressedPicture));
    item->callback_ = std::move(callback);
    item->autorelease();
    return item;
}

const std::string& MenuItemImage::pressedPicturePath() const { return pressed_->path(); }

void MenuItemImage::activate() {
    if (!callback_) return;
    // The callback may replace the scene that owns this item; keep the item alive through the call.
    RefPtr<MenuItemImage> keep(this);
    callback_(this);
}

void MenuItemImage::draw(DrawList& list, const Affine& world) const {
    drawTexture(list, world, selected_ && pressed_ ? pressed_.get() : texture());
}

Menu* Menu::create(std::initializer_list<MenuItemImage*> items) {
    auto* menu = new Menu();
    for (MenuItemImage* item : items) menu->addChild(item);
    menu->autorelease();
    return menu;
}

Menu::Menu() { setAnchorPoint({0, 0}); }

MenuItemImage* Menu::itemAt(Vec2 worldPoint) const {
    if (!isVisible()) return nullptr;
    // An item's bounding box is in its parent's space, which is this menu's, so the point is
    // brought there once for all items.
    Vec2 local = convertToNodeSpace(worldPoint);
    const auto& items = children();
    // Topmost first.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemImage*>(*it);
        if (item && item->isVisible() && item->boundingBox().contains(local)) return item;
    }
    return nullptr;
}

bool Menu::claim(const Touch& touch) {
    MenuItemImage* item = itemAt(touch.location);
    if (!item) return false;
    // A second finger on a menu while one holds a button is swallowed too, and fires nothing.
    if (held_) return true;
    held_ = item;
    heldTouch_ = touch.id;
    item->setSelected(true);
    return true;
}

void Menu::touchMoved(const Touch& touch) {
    if (!held_ || touch.id != heldTouch_) return;
    // Sliding off the held item shows it unpressed and sliding back presses it again; sliding onto
    // another item never selects that one.
    held_->setSelected(itemAt(touch.location) == held_);
}

void Menu::touchEnded(const Touch& touch) {
    if (!held_ || touch.id != heldTouch_) return;
    // The hold is cleared before the callback runs, because the callback may replace the scene and
    // free this menu; nothing after `activate` may touch a member.
    MenuItemImage* item = held_;
    held_ = nullptr;
    heldTouch_ = -1;
    item->setSelected(false);
    if (itemAt(touch.location) == item) item->activate();
}

void Menu::touchCancelled(const Touch& touch) {
    if (!held_ || touch.id != heldTouch_) return;
    held_->setSelected(false);
    held_ = nullptr;
    heldTouch_ = -1;
}

}  // namespace eng
