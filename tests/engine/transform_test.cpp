// A node's transform and bounding box against hand-computed points: anchor, uniform and per-axis
// scale, rotation, a tilt of one axis (the two-angle formula), edge-inclusive containment, the box
// of a rotated node, and nesting.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/scene/node.h"

using namespace eng;

namespace {

// Absolute, in points. Expected values such as 86.60254 are rounded decimals and floats near 200
// lie about 0.000015 apart, so this absorbs rounding while an error of a hundredth of a point
// still fails.
constexpr float kTolerance = 1e-3f;

// Both coordinates are checked even if the first is off. A failure is reported at these lines, so
// a caller that loops over cases has to name the case itself.
void expectPoint(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
}

void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.minX(), expected.minX(), kTolerance);
    EXPECT_NEAR(actual.minY(), expected.minY(), kTolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, kTolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, kTolerance);
}

// Nodes are made autoreleased; the pool is drained here as the director would after a frame.
class Transform : public ::testing::Test {
  protected:
    // Runs after the test body, even one cut short by a failed assertion, so the raw Node pointers
    // a body holds last until its end.
    void TearDown() override { AutoreleasePool::instance().drain(); }
};

TEST_F(Transform, MapsPointsAndBoxesAsTheTwoAngleFormulaSays) {
    // Every node is 100 × 50 points; angles are clockwise degrees.
    struct Case {
        const char* name;
        // Applied after the common 100 × 50 size is set, so a case may replace that size.
        std::function<void(Node&)> setUp;
        Vec2 local, parent;  // one corner and where it lands
        Rect box;
    };
    // With only the horizontal angle at 30, local x runs along (cos 30, -sin 30) and y is
    // unchanged: (100, 0) lands at (86.6, -50). With only the vertical angle, y runs along (sin
    // 30, cos 30): (0, 50) lands at (25, 43.3), and the box widens to 100 + 25.
    const std::vector<Case> cases = {
        {"anchor at the centre",
         [](Node& n) {
             // The anchor is a fraction of the size: (50, 25) lands on the position, so the lower
             // left corner is at (200 - 50, 100 - 25).
             n.setAnchorPoint({0.5f, 0.5f});
             n.setPosition(200, 100);
         },
         {0, 0},
         {150, 75},
         {150, 75, 100, 50}},
        {"uniform scale about the lower left",
         [](Node& n) {
             n.setPosition(10, 10);
             n.setScale(2);
         },
         {100, 50},
         {210, 110},
         {10, 10, 200, 100}},
        {"per-axis scale about the centre",
         [](Node& n) {
             n.setAnchorPoint({0.5f, 0.5f});
             n.setPosition(200, 100);
             // Scaling works on the offset from the anchor: (50, 25) becomes (100, 12.5), which
             // added to (200, 100) gives (300, 112.5).
             n.setScaleX(2);
             n.setScaleY(0.5f);
         },
         {100, 50},
         {300, 112.5f},
         {100, 87.5f, 200, 25}},
        {"mirrored along x",
         [](Node& n) {
             n.setAnchorPoint({0.5f, 0.5f});
             n.setPosition(200, 100);
             // The offset (-50, -25) turns into (50, -25). The box still has a positive width,
             // since it runs from the smallest to the largest corner.
             n.setScaleX(-1);
         },
         {0, 0},
         {250, 75},
         {150, 75, 100, 50}},
        {"rotation of 90 turns the right edge down",
         [](Node& n) {
             n.setAnchorPoint({0.5f, 0.5f});
             // A clockwise quarter turn takes (x, y) to (y, -x), so the offset (50, 0) becomes (0,
             // -50) and the box swaps its sides.
             n.setRotation(90);
         },
         {100, 25},
         {0, -50},
         {-25, -50, 50, 100}},
        {"tilt of the horizontal axis leans the horizontal edges only",
         [](Node& n) { n.setRotationH(30); },
         {100, 0},
         {86.60254f, -50},
         {0, -50, 86.60254f, 100}},
        {"tilt keeps the vertical edges upright",
         [](Node& n) { n.setRotationH(30); },
         {0, 50},
         {0, 50},
         {0, -50, 86.60254f, 100}},
        {"tilt of 90 shows the picture edge-on",
         [](Node& n) { n.setRotationH(90); },
         {100, 50},
         {0, -50},
         {0, -100, 0, 150}},
        {"the vertical axis alone",
         [](Node& n) { n.setRotationV(30); },
         {0, 50},
         {25, 43.30127f},
         {0, 0, 125, 43.30127f}},
        {"rotation of 45: the box grows to hold the corners",
         [](Node& n) {
             n.setContentSize({100, 100});
             n.setAnchorPoint({0.5f, 0.5f});
             // The corner's offset (50, 50) has length 70.71 and turns onto the x axis; the box's
             // side is twice that.
             n.setRotation(45);
         },
         {100, 100},
         {70.71068f, 0},
         {-70.71068f, -70.71068f, 141.42136f, 141.42136f}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to failures reported inside the helpers.
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        node->setContentSize({100, 50});
        c.setUp(*node);
        expectPoint(node->nodeToParentTransform().apply(c.local), c.parent);
        expectRect(node->boundingBox(), c.box);
    }
}

TEST_F(Transform, ContainsCountsTheEdgeAsInside) {
    const Rect box(150, 75, 100, 50);
    struct Case {
        Vec2 point;
        bool inside;
    };
    // Four corners, the centre, then a point a hundredth beyond each side.
    const std::vector<Case> cases = {
        {{150, 75}, true},       {{250, 125}, true},     {{150, 125}, true},
        {{250, 75}, true},       {{200, 100}, true},     {{149.99f, 100}, false},
        {{250.01f, 100}, false}, {{200, 74.99f}, false}, {{200, 125.01f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
}

TEST_F(Transform, BoxIsTheNodesOwnContentAndNestingComposes) {
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    parent->setContentSize({10, 10});
    Node* child = Node::create();
    child->setPosition(10, 10);
    child->setContentSize({1000, 1000});
    parent->addChild(child);

    expectRect(parent->boundingBox(), {100, 100, 20, 20});  // the large child is not counted
    // From the inside out: (5, 5) + (10, 10) is (15, 15), doubled is (30, 30), plus the parent's
    // position is (130, 130).
    expectPoint(child->nodeToWorldTransform().apply({5, 5}), {130, 130});
    expectPoint(child->convertToNodeSpace({130, 130}), {5, 5});

    // The offset (30, 30) turns to (30, -30), giving (130, 70). The child's transforms were
    // already read above, so a result kept from before the parent turned would fail here.
    parent->setRotation(90);  // child point (15, 15) in the parent, turned and doubled
    expectPoint(child->nodeToWorldTransform().apply({5, 5}), {130, 70});
    expectPoint(child->convertToNodeSpace({130, 70}), {5, 5});
}

}  // namespace
