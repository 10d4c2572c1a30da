// Touches and scene changes through the director: image-button menus claim and swallow the touches
// that begin on their items, other touches reach the layer as a set, a replacement blocks every
// touch until its transition ends, the incoming scene runs from the transition's start and the
// outgoing one is released at its end, and a stopped director stands still.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/action_manager.h"
#include "engine/scene/director.h"
#include "engine/scene/interval_actions.h"
#include "engine/scene/particle_system.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Each step is a sixtieth of a second, so a one-second action or transition spans 60 steps, and
// distances below are chosen so that nodes move one point per step.
constexpr double kFrame = 1.0 / 60;

// Keeps each set of touches it is handed and can report its own destruction through a caller's
// flag. The constructor is private, so create() is the way to get one.
class RecordingLayer : public Layer {
  public:
    // The new layer is autoreleased and the caller does not own it; buildScreen() adds it to a
    // scene straight away. Touches are switched on here, so a test that sees none received knows
    // they were claimed or blocked.
    static RecordingLayer* create(bool* destroyed = nullptr) {
        auto* layer = new RecordingLayer();
        layer->destroyed_ = destroyed;
        layer->init();
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    ~RecordingLayer() override {
        // The flag belongs to the caller and must outlive the layer.
        if (destroyed_) *destroyed_ = true;
    }
    void touchesBegan(const std::vector<Touch>& touches) override {
        // Recorded before the callback runs, so the touch that asks for a scene change is counted
        // too.
        received.push_back(touches);
        if (onTouches) onTouches(touches);
    }

    std::vector<std::vector<Touch>> received;
    std::function<void(const std::vector<Touch>&)> onTouches;

  private:
    RecordingLayer() = default;
    bool* destroyed_ = nullptr;
};

// A screen as the book builds one: a layer alone in a scene, with a menu of two 40 × 20 buttons
// centred on (100, 100) and (200, 100).
struct Screen {
    // These pointers own nothing. Once the director lets go of the scene they may dangle, while
    // the record itself stays in screens_ until TearDown().
    Scene* scene = nullptr;
    RecordingLayer* layer = nullptr;
    MenuItemImage* left = nullptr;
    MenuItemImage* right = nullptr;
    // One entry per activation, in order, so comparing with a one-element list checks both which
    // button fired and that it fired once.
    std::vector<Ref*> fired;
};

// The left button covers x 80 to 120 and y 90 to 110, the right one x 180 to 220 at the same
// height. kOnLeft is inside but off centre, kOnRight is a centre, and kElsewhere misses both.
constexpr Vec2 kOnLeft{105, 102}, kOnRight{200, 100}, kElsewhere{300, 200};

class TouchRouting : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "touch_test.XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, hence the writable buffer, which is
        // read back only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Four bytes a pixel, 3200 in all. The picture's size gives the button its 40 × 20 touch
        // area.
        Image button{40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 255)};
        ASSERT_TRUE(writePng((dir_ / "btn.png").string(), button));
        // Both files hold the same pixels, so tests tell normal from pressed by texture pointer,
        // not by colour.
        ASSERT_TRUE(writePng((dir_ / "btn_on.png").string(), button));
        previousRoot_ = assetRoot();
        setAssetRoot(dir_.string());
        // Every test reuses the same file names under a new directory, so textures cached under
        // those names must go first.
        TextureCache::instance().clear();
        Director::instance().reset();
        Director::instance().setWinSize({480, 320});
    }
    void TearDown() override {
        // The director drops its scenes before the records go, because the menu callbacks refer to
        // those records.
        Director::instance().reset();
        screens_.clear();
        TextureCache::instance().clear();
        setAssetRoot(previousRoot_);
        fs::remove_all(dir_);
    }

    Screen& buildScreen(bool* destroyed = nullptr) {
        // Each record has its own heap allocation, so the returned reference and the one held by
        // the button callbacks stay valid when a later call makes the vector grow.
        auto& s = *screens_.emplace_back(std::make_unique<Screen>());
        s.scene = Scene::create();
        s.layer = RecordingLayer::create(destroyed);
        s.scene->addChild(s.layer);
        auto record = [&s](Ref* sender) { s.fired.push_back(sender); };
        s.left = MenuItemImage::create("btn.png", "btn_on.png", record);
        s.left->setPosition(100, 100);
        s.right = MenuItemImage::create("btn.png", "btn_on.png", record);
        s.right->setPosition(200, 100);
        // The left button is listed first and is drawn first, the order drawnPictures() reports.
        s.layer->addChild(Menu::create({s.left, s.right}));
        return s;
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Director::instance().mainLoop(kFrame);
    }
    // No frame runs between press and release, so several taps in a row all fall within one frame.
    static void tap(int id, Vec2 at) {
        Director::instance().touchBegan({id, at});
        Director::instance().touchEnded({id, at});
    }
    // The picture each button would draw now, in the order drawn.
    static std::vector<Texture*> drawnPictures(const Screen& s) {
        // Visiting the scene into a fresh list needs no main loop step, so a change of picture can
        // be checked straight after the touch.
        DrawList list;
        s.scene->visit(list, Affine::identity());
        std::vector<Texture*> pictures;
        // One command may cover several quads of a single texture, so the texture is repeated per
        // quad. Two unpressed buttons give {normal, normal} whether they were drawn as one command
        // or two.
        for (const DrawCommand& c : list.commands())
            pictures.insert(pictures.end(), c.quadCount, c.texture);
        return pictures;
    }

    fs::path dir_;
    std::string previousRoot_;
    std::vector<std::unique_ptr<Screen>> screens_;
};

TEST_F(TouchRouting, AMenuSwallowsATouchThatBeginsOnAnItemAndFiresOnlyOnReleaseOverIt) {
    struct Case {
        const char* name;
        // Empty means the finger lifts without any move being sent.
        std::optional<Vec2> movedTo;
        Vec2 releasedAt;
        bool fires;
    };
    // The release points (95, 98) and (119, 109) both differ from the starting point, the second
    // lying just inside the corner at (120, 110): anywhere on the item counts. In the last case no
    // move back is sent, so the release point alone decides.
    const std::vector<Case> cases = {
        {"released on the same item", std::nullopt, {95, 98}, true},
        {"released on the other item", kOnRight, kOnRight, false},
        {"released on empty space", kElsewhere, kElsewhere, false},
        {"moved away and back, released on it", kElsewhere, {119, 109}, true},
    };
    Screen& s = buildScreen();
    Director::instance().runWithScene(s.scene);
    frames(1);
    Texture* normal = TextureCache::instance().find("btn.png");
    Texture* pressed = TextureCache::instance().find("btn_on.png");
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.fired.clear();
        // A fresh id for each case; the move and the release must carry the same one to continue
        // this touch.
        Director::instance().touchBegan({++id, kOnLeft});
        EXPECT_TRUE(s.left->isSelected());
        EXPECT_EQ(drawnPictures(s), (std::vector<Texture*>{pressed, normal}))
            << "the pressed picture shows while held";
        if (c.movedTo) {
            Director::instance().touchMoved({id, *c.movedTo});
            EXPECT_FALSE(s.left->isSelected()) << "off the item it shows released";
        }
        Director::instance().touchEnded({id, c.releasedAt});
        EXPECT_FALSE(s.left->isSelected());
        EXPECT_FALSE(s.right->isSelected());
        EXPECT_EQ(s.fired, c.fires ? std::vector<Ref*>{s.left} : std::vector<Ref*>{});
        EXPECT_TRUE(s.layer->received.empty()) << "the layer never hears of a claimed touch";
    }
}

TEST_F(TouchRouting, ASecondFingerOnAMenuWhileOneHoldsAButtonIsSwallowed) {
    Screen& s = buildScreen();
    Director::instance().runWithScene(s.scene);
    frames(1);
    // Two ids are down at once. The second begins and ends on the right button, yet neither fires
    // it nor disturbs the first, which still fires on its own release.
    Director::instance().touchBegan({1, kOnLeft});
    Director::instance().touchBegan({2, kOnRight});
    Director::instance().touchEnded({2, kOnRight});
    EXPECT_TRUE(s.layer->received.empty()) << "a touch on a button never reaches the layer";
    EXPECT_TRUE(s.fired.empty());
    EXPECT_TRUE(s.left->isSelected()) << "the first finger still holds its button";
    Director::instance().touchEnded({1, kOnLeft});
    EXPECT_EQ(s.fired, std::vector<Ref*>{s.left});
}

TEST_F(TouchRouting, OtherTouchesReachTheLayerAsASet) {
    Screen& s = buildScreen();
    Director::instance().runWithScene(s.scene);
    frames(1);

    tap(4, kElsewhere);
    // The layer records only beginnings, so a whole tap adds one set.
    ASSERT_EQ(s.layer->received.size(), 1u);
    ASSERT_EQ(s.layer->received[0].size(), 1u);
    EXPECT_EQ(s.layer->received[0][0].id, 4);
    // Every screen layer fills the window from its origin, so window and layer points agree.
    EXPECT_EQ(s.layer->received[0][0].location, kElsewhere);
    EXPECT_TRUE(s.fired.empty());

    // A moved, scaled layer: its handler converts the location, and its buttons move with it.
    s.layer->setPosition(50, 30);
    s.layer->setScale(2);
    s.layer->received.clear();
    tap(5, kElsewhere);
    ASSERT_EQ(s.layer->received.size(), 1u);
    // The handler gets window points. Undoing the offset and the scale gives (300 - 50) / 2 = 125
    // and (200 - 30) / 2 = 85.
    Vec2 local = s.layer->convertToNodeSpace(s.layer->received[0][0].location);
    EXPECT_NEAR(local.x, 125, 1e-3);
    EXPECT_NEAR(local.y, 85, 1e-3);
    // Going the other way, 100 × 2 + 50 = 250 and 100 × 2 + 30 = 230.
    tap(6, {250, 230});  // the left button's centre, (100, 100) in the layer
    EXPECT_EQ(s.fired, std::vector<Ref*>{s.left});
    EXPECT_EQ(s.layer->received.size(), 1u);
}

TEST_F(TouchRouting, AReplacementBlocksEveryTouchFromItsRequestUntilItsTransitionEnds) {
    struct Case {
        const char* name;
        std::optional<TransitionRequest> request;
        int framesToEnd;  // the change starts at the next frame
    };
    // The frame that starts the change already counts towards it, so one second takes 60 frames,
    // half a second 30, and a plain replacement is over after a single frame.
    const std::vector<Case> cases = {
        {"at once", std::nullopt, 1},
        {"page turn", TransitionRequest::pageTurn(1, false), 60},
        {"cross-fade", TransitionRequest::crossFade(0.5), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts with an empty director, so no scene or touch carries over from the case
        // before.
        Director::instance().reset();
        EventRecorder events;
        Screen& from = buildScreen();
        Screen* to = nullptr;
        int built = 0;
        // The handler runs inside touch delivery and captures this pass's locals by reference. A
        // second call would raise built to 2, which is how a leaked touch would show.
        from.layer->onTouches = [&](const std::vector<Touch>&) {
            ++built;
            to = &buildScreen();
            if (c.request)
                Director::instance().replaceScene(to->scene, *c.request);
            else
                Director::instance().replaceScene(to->scene);
        };
        Director::instance().runWithScene(from.scene);
        frames(1);

        Director::instance().touchBegan({7, kOnLeft});  // a button held when the change is asked
        ASSERT_TRUE(from.left->isSelected());
        tap(1, kElsewhere);
        tap(2, kElsewhere);  // a second tap in the same frame
        // Begins after the change was requested, so even a button of the still visible screen must
        // ignore it.
        tap(3, kOnRight);
        Director::instance().touchEnded({7, kOnLeft});
        EXPECT_EQ(built, 1) << "two taps in one frame build one screen";
        EXPECT_EQ(from.layer->received.size(), 1u);
        EXPECT_FALSE(from.right->isSelected());
        EXPECT_TRUE(from.fired.empty())
            << "a button released while the change is asked fires nothing";
        EXPECT_EQ(events.ofKind("scene.replace").size(), 1u);
        ASSERT_NE(to, nullptr);

        // Stops one frame short of the end: 59, 29 or 0 frames. With 0 the change has not begun,
        // so the checks made during a transition are skipped.
        frames(c.framesToEnd - 1);
        if (c.framesToEnd > 1) {
            EXPECT_TRUE(Director::instance().isChangingScene());
            tap(8, kElsewhere);
            Director::instance().touchBegan({9, kOnLeft});
            EXPECT_FALSE(to->left->isSelected()) << "no button of the incoming screen is pressed";
            Director::instance().touchEnded({9, kOnLeft});
            EXPECT_TRUE(to->layer->received.empty());
            EXPECT_TRUE(to->fired.empty());
        }
        frames(1);
        EXPECT_FALSE(Director::instance().isChangingScene());
        EXPECT_EQ(Director::instance().runningScene(), to->scene);
        // Touches work again on the new screen. Its layer has no onTouches handler, so this tap is
        // recorded without building a third screen.
        tap(10, kElsewhere);
        tap(11, kOnLeft);
        EXPECT_EQ(to->layer->received.size(), 1u);
        EXPECT_EQ(to->fired, std::vector<Ref*>{to->left});
        EXPECT_EQ(built, 1);
    }
}

TEST_F(TouchRouting, TheIncomingSceneRunsFromTheTransitionsStartAndTheOutgoingIsReleasedAtItsEnd) {
    // The action manager is shared, so counts are compared with this starting value rather than
    // with zero.
    const std::size_t actionsBefore = ActionManager::instance().size();
    bool outgoingDestroyed = false;
    Screen& from = buildScreen(&outgoingDestroyed);
    Node* outgoingNode = Node::create();
    from.layer->addChild(outgoingNode);
    // 600 points in 10 seconds is one point per frame, so x reads as the number of frames the
    // action has run.
    outgoingNode->runAction(MoveBy::create(10, {600, 0}));
    Director::instance().runWithScene(from.scene);
    frames(6);
    EXPECT_NEAR(outgoingNode->position().x, 6, 1e-3);

    Screen& to = buildScreen();
    Node* incomingNode = Node::create();
    to.layer->addChild(incomingNode);
    // Also one point per frame, and long enough to outlast the transition.
    incomingNode->runAction(MoveBy::create(2, {120, 0}));
    Director::instance().replaceScene(to.scene, TransitionRequest::crossFade(1));
    // The request alone starts nothing: until the next frame the incoming scene is not running and
    // its action has not moved.
    EXPECT_FALSE(to.scene->isRunning());
    EXPECT_FLOAT_EQ(incomingNode->position().x, 0);

    frames(1);
    ASSERT_NE(Director::instance().transition(), nullptr);
    EXPECT_TRUE(to.scene->isRunning());
    EXPECT_NEAR(incomingNode->position().x, 1, 1e-3) << "moving from the transition's first frame";
    EXPECT_NEAR(outgoingNode->position().x, 7, 1e-3)
        << "the outgoing screen still moves while it shows";

    // Frames 2 to 59 of the 60, leaving the transition one frame from its end.
    frames(58);
    EXPECT_NEAR(incomingNode->position().x, 59, 1e-3);
    EXPECT_FALSE(outgoingDestroyed);
    // One action for each screen, both still alive.
    EXPECT_EQ(ActionManager::instance().size(), actionsBefore + 2);

    frames(1);
    EXPECT_TRUE(outgoingDestroyed) << "released when the transition ends";
    EXPECT_EQ(Director::instance().transition(), nullptr);
    EXPECT_EQ(Director::instance().runningScene(), to.scene);
    // The outgoing move had covered only about 66 of its 600 points, so its action went with the
    // screen rather than by finishing.
    EXPECT_EQ(ActionManager::instance().size(), actionsBefore + 1)
        << "the released screen's actions are gone";
    EXPECT_NEAR(incomingNode->position().x, 60, 1e-3);
}

// A host that slept through a still wait passes the whole wait as the step of the frame after
// the touch that began a turn: the turn still shows from its start, and later steps count whole.
TEST_F(TouchRouting, ATurnBegunBeforeALongStepShowsFromItsStart) {
    Screen& from = buildScreen();
    Director::instance().runWithScene(from.scene);
    frames(1);
    Screen& to = buildScreen();
    // The turn lasts one second, so progress equals the seconds counted so far.
    Director::instance().replaceScene(to.scene, TransitionRequest::pageTurn(1, false));
    Director::instance().mainLoop(0.25);
    ASSERT_NE(Director::instance().transition(), nullptr);
    // As far as a frame of the slowest display (30 Hz) goes.
    EXPECT_NEAR(Director::instance().transition()->progress(), 1.0 / 30, 1e-9);
    // Only the first step is cut short. This one adds its full 0.25, giving about 0.283.
    Director::instance().mainLoop(0.25);
    EXPECT_NEAR(Director::instance().transition()->progress(), 1.0 / 30 + 0.25, 1e-9);
}

TEST_F(TouchRouting, AStoppedDirectorAdvancesNoTimeAndRunsNoAction) {
    Screen& s = buildScreen();
    Node* node = Node::create();
    s.layer->addChild(node);
    node->runAction(MoveBy::create(1, {60, 0}));
    // Particles keep an elapsed time of their own, so it is checked apart from the director's
    // clock and the node's action.
    ParticleSystem* smoke = ParticleSystem::create(ParticleSystem::Preset::Smoke);
    s.layer->addChild(smoke);
    Director::instance().runWithScene(s.scene);
    frames(10);
    const double time = Director::instance().time();
    const double emitted = smoke->elapsed();
    EXPECT_NEAR(time, 10 * kFrame, 1e-9);

    Director::instance().stopAnimation();
    // The main loop is still called 30 times while stopped; the frame count, clock, action and
    // particles must all ignore it.
    frames(30);
    EXPECT_EQ(Director::instance().frameCount(), 10);
    // Compared exactly, since a stopped director must add nothing at all, not even a rounding
    // error.
    EXPECT_EQ(Director::instance().time(), time);
    EXPECT_NEAR(node->position().x, 10, 1e-3);
    EXPECT_EQ(smoke->elapsed(), emitted);

    Director::instance().startAnimation();
    frames(1);
    EXPECT_EQ(Director::instance().frameCount(), 11);
    // One point further, not 31: the time spent stopped is not made up after the restart.
    EXPECT_NEAR(node->position().x, 11, 1e-3);
}

}  // namespace
