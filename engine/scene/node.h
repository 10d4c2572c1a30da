// A node of the scene tree: where it is (anchor, position, scale, two rotation angles), how it
// shows (opacity, visibility), and its children, which it owns. Children are drawn sorted by
// z-order, then by order of adding; those below z 0 before the parent, the rest after it.
//
// Transform into the parent's space, with a = anchor × contentSize and angles clockwise in degrees
// (h turns the picture's horizontal axis, v its vertical axis; a plain rotation sets both):
//   p' = position + (p.x − a.x)·sx·(cos h, −sin h) + (p.y − a.y)·sy·(sin v, cos v)
//
// Change tracking: every setter that really changes how a running node draws counts one drawn
// change (a move by (0, 0) or a fade already at its target counts none), so the director knows
// after an update whether a frame is needed at all. Which pixels changed is the renderer's to find.
#pragma once

#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/next_change.h"
#include "engine/core/ref.h"

namespace eng {

class Action;
class DrawList;

class Node : public Ref {
  public:
    static Node* create();

    // Type shown in scene dumps ("Sprite", "Label", or a layer's class name).
    virtual std::string typeName() const { return "Node"; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    Vec2 anchorPoint() const { return anchor_; }
    void setAnchorPoint(Vec2 anchor) {
        if (anchor.x != anchor_.x || anchor.y != anchor_.y) noteDrawnChange();
        anchor_ = anchor;
    }
    Vec2 position() const { return {static_cast<float>(posX_), static_cast<float>(posY_)}; }
    void setPosition(Vec2 position) { setPosition(position.x, position.y); }
    void setPosition(float x, float y) {
        if (posX_ != x || posY_ != y) noteDrawnChange();
        posX_ = x;
        posY_ = y;
    }
    // Moves kept in double precision, so actions that move a node forever never drift.
    void moveBy(double dx, double dy) {
        if (dx != 0 || dy != 0) noteDrawnChange();
        posX_ += dx;
        posY_ += dy;
    }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // The uniform scale; meaningful when both axes agree.
    float scale() const { return scaleX_; }
    void setScale(float s) {
        setScaleX(s);
        setScaleY(s);
    }
    void setScaleX(float s) {
        if (s != scaleX_) noteDrawnChange();
        scaleX_ = s;
    }
    void setScaleY(float s) {
        if (s != scaleY_) noteDrawnChange();
        scaleY_ = s;
    }
    float rotationH() const { return static_cast<float>(rotationH_); }
    float rotationV() const { return static_cast<float>(rotationV_); }
    double exactRotationH() const { return rotationH_; }
    double exactRotationV() const { return rotationV_; }
    void setRotation(double degrees) {
        setRotationH(degrees);
        setRotationV(degrees);
    }
    void setRotationH(double degrees) {
        if (degrees != rotationH_) noteDrawnChange();
        rotationH_ = degrees;
    }
    void setRotationV(double degrees) {
        if (degrees != rotationV_) noteDrawnChange();
        rotationV_ = degrees;
    }
    float opacity() const { return opacity_; }
    void setOpacity(float opacity);
    bool isVisible() const { return visible_; }
    void setVisible(bool visible) {
        if (visible != visible_) noteDrawnChange();
        visible_ = visible;
    }
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size) {
        if (size.width != contentSize_.width || size.height != contentSize_.height)
            noteDrawnChange();
        contentSize_ = size;
    }

    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    // Box of the node's own content in the parent's space (never its children's).
    Rect boundingBox() const;

    void addChild(Node* child);
    void addChild(Node* child, int zOrder);
    void addChild(Node* child, int zOrder, int tag);
    void removeFromParent();
    void removeAllChildren();
    Node* parent() const { return parent_; }
    int zOrder() const { return zOrder_; }
    // Children in drawing order.
    const std::vector<Node*>& children() const;
    Node* childByTag(int tag) const;

    // Actions run while the node is part of the running scene; started earlier, they wait.
    Action* runAction(Action* action);
    void stopAllActions();
    int numberOfRunningActions() const;

    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    // Called each frame for nodes that asked for it (emitters), while running.
    virtual void update(float) {}
    bool wantsUpdate() const { return wantsUpdate_; }
    // For such nodes: seconds until their update will next change what is drawn (0: every frame;
    // kNoChange: not by itself). The director asks it to tell a host how long it may sleep.
    virtual double secondsUntilChange() const { return kNoChange; }

    void visit(DrawList& list, const Affine& parentToWorld) const;
    virtual void draw(DrawList&, const Affine&) const {}

    // Drawn changes of running nodes so far in this process; unchanged means no frame is needed.
    static unsigned long long drawnChanges() { return drawnChanges_; }
    // Names this node for its whole life (addresses come back after a node is freed).
    unsigned long long serial() const { return serial_; }

  protected:
    Node();
    ~Node() override;
    void setWantsUpdate(bool on) { wantsUpdate_ = on; }
    // For subclasses' own drawn state (a picture, a text, a colour, particles).
    void noteDrawnChange() const {
        if (running_) ++drawnChanges_;
    }

  private:
    void sortChildren() const;

    std::string name_;
    int tag_ = -1;
    Vec2 anchor_;
    double posX_ = 0, posY_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    double rotationH_ = 0, rotationV_ = 0;
    float opacity_ = 255;
    bool visible_ = true;
    Size contentSize_;
    Node* parent_ = nullptr;
    int zOrder_ = 0;
    unsigned long long arrival_ = 0;
    mutable std::vector<Node*> children_;
    mutable bool childrenSorted_ = true;
    bool running_ = false;
    bool wantsUpdate_ = false;
    unsigned long long serial_;
    static inline unsigned long long drawnChanges_ = 0;
};

}  // namespace eng
