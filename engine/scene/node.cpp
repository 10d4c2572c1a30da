/*
 * Keeps the scene tree: child ownership, transforms, entering and leaving the running scene, and
 * drawing. A parent retains each child when it is added and releases it when it is removed or when
 * the parent is destroyed. New children go to the end of the list, which is sorted only when
 * `children` is next asked for. Entering and leaving pass down the tree and resume or pause each
 * node's actions.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/action_manager.h"
#include "engine/scene/draw_list.h"

namespace eng {

namespace {
unsigned long long nextArrival = 1;
unsigned long long nextSerial = 1;
}  // namespace

Node* Node::create() { return static_cast<Node*>((new Node())->autorelease()); }

Node::Node() : serial_(nextSerial++) {}

Node::~Node() {
    ActionManager::instance().removeAllActionsFrom(this);
    for (Node* child : children_) {
        // A child retained elsewhere outlives this node, so it must not keep a pointer to it.
        child->parent_ = nullptr;
        child->release();
    }
}

void Node::setOpacity(float opacity) {
    // Compared after clamping: asking for 300 on a node already at 255 counts no change.
    float clamped = std::clamp(opacity, 0.0f, 255.0f);
    if (clamped != opacity_) noteDrawnChange();
    opacity_ = clamped;
}

Affine Node::nodeToParentTransform() const {
    float h = degreesToRadians(static_cast<float>(rotationH_));
    float v = degreesToRadians(static_cast<float>(rotationV_));
    Affine t;
    t.a = scaleX_ * std::cos(h);
    t.b = -scaleX_ * std::sin(h);
    t.c = scaleY_ * std::sin(v);
    t.d = scaleY_ * std::cos(v);
    float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    // Places the anchor exactly on the position. With anchor (0.5, 0.5), content 100 by 40, scale
    // 2, no rotation and position (200, 100), the origin lands at (200 - 100, 100 - 40) = (100,
    // 60).
    t.tx = static_cast<float>(posX_) - (t.a * ax + t.c * ay);
    t.ty = static_cast<float>(posY_) - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return nodeToWorldTransform().inverse().apply(worldPoint);
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect({0, 0, contentSize_.width, contentSize_.height});
}

void Node::addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }

void Node::addChild(Node* child, int zOrder) {
    // A node that already has a parent is left where it is; it must be removed before it can be
    // added elsewhere.
    if (!child || child->parent_ || child == this) return;
    child->retain();
    child->parent_ = this;
    child->zOrder_ = zOrder;
    child->arrival_ = nextArrival++;
    children_.push_back(child);
    childrenSorted_ = false;
    noteDrawnChange();
    if (running_) child->onEnter();
}

void Node::addChild(Node* child, int zOrder, int tag) {
    if (child) child->setTag(tag);
    addChild(child, zOrder);
}

void Node::removeFromParent() {
    Node* p = parent_;
    if (!p) return;
    auto it = std::find(p->children_.begin(), p->children_.end(), this);
    if (it == p->children_.end()) return;
    // Erasing first keeps `onExit` from finding this node among the parent's children. The release
    // comes last since it may free this node.
    p->children_.erase(it);
    p->noteDrawnChange();
    if (running_) onExit();
    parent_ = nullptr;
    release();
}

void Node::removeAllChildren() {
    std::vector<Node*> old;
    // Emptied before any child exits, so a child list changed by an `onExit` is not the one being
    // walked.
    old.swap(children_);
    if (!old.empty()) noteDrawnChange();
    for (Node* child : old) {
        if (child->running_) child->onExit();
        child->parent_ = nullptr;
        child->release();
    }
}

void Node::sortChildren() const {
    if (childrenSorted_) return;
    std::sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        // Arrival numbers are unique, so equal z-orders keep the order of adding although
        // std::sort is not stable.
        return a->zOrder_ != b->zOrder_ ? a->zOrder_ < b->zOrder_ : a->arrival_ < b->arrival_;
    });
    childrenSorted_ = true;
}

const std::vector<Node*>& Node::children() const {
    sortChildren();
    return children_;
}

Node* Node::childByTag(int tag) const {
    // Searches the list as it is stored, without sorting; among duplicate tags, a later sort may
    // change which one is found.
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Action* Node::runAction(Action* action) {
    ActionManager::instance().add(action, this);
    return action;
}

void Node::stopAllActions() { ActionManager::instance().removeAllActionsFrom(this); }

int Node::numberOfRunningActions() const { return ActionManager::instance().countFor(this); }

void Node::onEnter() {
    running_ = true;
    ActionManager::instance().resumeTarget(this);
    for (Node* child : children()) child->onEnter();
}

void Node::onExit() {
    for (Node* child : children()) child->onExit();
    ActionManager::instance().pauseTarget(this);
    running_ = false;
}

void Node::visit(DrawList& list, const Affine& parentToWorld) const {
    if (!visible_) return;
    Affine world = parentToWorld * nodeToParentTransform();
    const auto& kids = children();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->zOrder_ < 0; ++i) kids[i]->visit(list, world);
    // Counted after the children behind have drawn, so the span recorded under this node's serial
    // holds only its own quads.
    std::size_t first = list.quadCount();
    draw(list, world);
    list.addSpan(serial_, first);
    for (; i < kids.size(); ++i) kids[i]->visit(list, world);
}

}  // namespace eng
