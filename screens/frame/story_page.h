// The frame every story page from 1 to 27 shares: background in its placement, home button,
// caption on its strip, toolbar (narration, caption, replay) with its off-marks, the two arrows
// with their hint, the page's narration, and the touch handler that routes the five boxes.
// A page class states only its row of the page table, its two captions and, where it has
// content, its `cargarMorvika`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/scene/label.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/scene/transition.h"
#include "screens/screen.h"

namespace talvorinda {

struct SpokenWord;

// The caption text, the marks and the arrows: above everything a page adds.
constexpr int kTopZ = 11;

enum class BackgroundPlacement {
    Full,           // stretched to the window
    Zoom2Centred,   // the middle half in both directions
    Zoom15Centred,  // the middle two thirds in both directions
    Zoom2Left,      // the right half of the width, the middle half of the height
    Zoom2At03,      // 35 % to 85 % of the width, the middle half of the height
    Zoom2TopRight,  // the upper-right quarter
};

// One row of the page table.
struct PageRow {
    int number;              // N: the page, its class SceneN and its narration mfx/<lang>/N.mp3
    const char* background;  // e.g. "menu/fondo1.png"
    BackgroundPlacement placement;
    int previous;  // 0: the title screen
    int next;      // 28: the closing page
};

struct Captions {
    const char* english;
    const char* spanish;
};

// Places and scales a background picture (already created) in one of the placements.
void placeBackground(eng::Sprite* background, BackgroundPlacement placement, eng::Size winSize);

// The narration file of a page in a language: "mfx/en/7.mp3", "mfx/es/7.mp3".
std::string narrationFile(int page, int language);

// The caption's font size: the smaller of W / 22 and H / 13.75.
float captionFontSize(eng::Size winSize);
// Builds the caption label and its strip on `layer` (shared with the closing page).
eng::Label* addCaption(eng::Layer* layer, eng::Size winSize, const std::string& text);
// Builds the home button in its own menu on `layer`; `onPress` is the layer's menuCallback.
void addHomeButton(eng::Layer* layer, eng::Size winSize,
                   const std::function<void(eng::Ref*)>& onPress);
// The left-edge arrow "menu/next_i.png" (anchor (0, 0.5) at (0, H / 2), z-order 11), scaled by
// `scale`, or H / 3 tall by its own picture when no scale is given (the closing page).
eng::Sprite* addPrevArrow(eng::Layer* layer, eng::Size winSize,
                          std::optional<float> scale = std::nullopt);
// The arrow hint: sets opacity 50, then a 5 s wait and a fade to 150 over 5 s.
void startArrowHint(eng::Sprite* arrow);
// The home button's callback: for tag 0 the interstitial, then a backward page turn to the title
// screen; any other sender does nothing.
void goHome(eng::Ref* sender);

class StoryPage : public eng::Layer {
  public:
    std::string typeName() const override { return "Scene" + std::to_string(row_.number); }
    bool init() override;
    void touchesBegan(const std::vector<eng::Touch>& touches) override;
    void menuCallback(eng::Ref* sender);
    // Each frame: the spoken word in the caption, and the turn by itself once the narration ended.
    void update(float dt) override;
    // The next lit word, or the turn by itself, when one is due.
    double secondsUntilChange() const override;

    const PageRow& row() const { return row_; }
    const Captions& captions() const { return captions_; }

  protected:
    StoryPage(const PageRow& row, const Captions& captions) : row_(row), captions_(captions) {}
    // The page's own content (figure, props, their actions); called once by the build step,
    // after the caption strip and before the toolbar. Pages 20 to 22 have none.
    virtual void cargarMorvika() {}

  public:
    eng::Size winSize;
    eng::Label* captionLabel = nullptr;
    eng::Sprite* soundButton = nullptr;
    eng::Sprite* textButton = nullptr;
    eng::Sprite* repeatButton = nullptr;
    eng::Sprite* soundOffMark = nullptr;
    eng::Sprite* textOffMark = nullptr;
    eng::Sprite* nextArrow = nullptr;
    eng::Sprite* prevArrow = nullptr;

  private:
    void playNarration();
    // Whether the music channel holds this page's narration and narration is on.
    bool narrationIsOurs() const;
    // The word to light now, and how long until that changes by itself.
    std::optional<eng::CharRange> spokenWord(double& untilChange) const;
    void followSound(double dt);
    void followNarration();
    void turnByItself(double dt);
    double untilTurnByItself() const;
    // Builds screen `screen` at once and turns to it; nothing when there is no such screen.
    void turnTo(int screen, const eng::TransitionRequest& transition);
    PageRow row_;
    Captions captions_;
    mutable const std::vector<SpokenWord>* words_ = nullptr;  // read once read-along is wanted
    // Where the narration is heard: the music's position, or with a host's device the book's clock
    // since it started, kept near what the device pulled (devices pull in chunks, and a test
    // device's clock drifts from the book's).
    double heard_ = 0;
    // While the narration plays: the director's time and where it was heard at the last frame,
    // from which the moment it ran out is told however far apart frames come.
    struct Heard {
        double time, position;
    };
    std::optional<Heard> lastHeard_;
    // While the narration has ended: when it ended (director time), and whether the reader has
    // touched the page since, which keeps it from turning by itself.
    std::optional<double> narrationEndedAt_;
    bool touchedSinceEnd_ = false;
};

}  // namespace talvorinda

namespace talvorinda {

// Gives a page class its factory and scene wrapper: `class Scene7 : public PageOf<Scene7,
// FigurePage>`.
template <class Self, class Base = StoryPage>
class PageOf : public Base {
  public:
    static Self* create() { return createScreen<Self>(); }
    static eng::Scene* scene() { return sceneOf<Self>(); }

  protected:
    using Base::Base;
};

}  // namespace talvorinda
