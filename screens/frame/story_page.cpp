#include "screens/frame/story_page.h"

#include <algorithm>

#include "book/flags.h"
#include "book/host_bridge.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/asset_arrivals.h"
#include "engine/core/event_log.h"
#include "engine/scene/composite_actions.h"
#include "engine/scene/director.h"
#include "engine/scene/interval_actions.h"
#include "engine/scene/menu.h"
#include "screens/frame/figure_motions.h"
#include "screens/frame/reading_options.h"
#include "screens/frame/spoken_words.h"
#include "screens/screen.h"
#include "screens/title/menu_scene.h"

namespace talvorinda {

namespace {

constexpr const char* kFont = "fonts/Little School.ttf";
constexpr int kHomeTag = 0;

// Z-order bands: content between the background (0) and the home menu (5); the strip and toolbar
// under the caption text, the marks and the arrows.
constexpr int kBackgroundZ = 0;
constexpr int kHomeMenuZ = 5;
constexpr int kStripZ = 10;
constexpr int kToolbarZ = 10;

constexpr float kArrowFaint = 50;
constexpr float kArrowBright = 150;
constexpr double kArrowWait = 5;
constexpr double kArrowFade = 5;

// The spoken word in the caption: a deep blue. It stands apart from the black words for every
// common kind of colour blindness (to many boys a red or orange word looks dark brown, close to
// black), and it keeps a contrast of 5.5:1 on the caption's cream strip, enough for text to read.
constexpr eng::Color3 kLitWordColor{0, 90, 210};

constexpr double kReplaySeconds = 0.5;

// How far the spoken word may run ahead of or behind the sound a host's device pulled, before it
// follows the pulls themselves (a device that stalls, or pulls ahead).
constexpr double kSoundSlack = 0.25;

// A frame picture with its name and anchor; the caller scales and places it (positions may
// depend on the scaled size).
eng::Sprite* framePicture(const char* picture, const char* name, eng::Vec2 anchor) {
    auto* sprite = eng::Sprite::create(picture);
    sprite->setName(name);
    sprite->setAnchorPoint(anchor);
    return sprite;
}

// A toolbar button or off-mark: the middle of its top edge at `top`, at the toolbar's shared scale.
eng::Sprite* addToolbarPicture(eng::Layer* layer, const char* picture, const char* name,
                               float scale, eng::Vec2 top, int z) {
    eng::Sprite* sprite = framePicture(picture, name, {0.5f, 1});
    sprite->setScale(scale);
    sprite->setPosition(top);
    layer->addChild(sprite, z);
    return sprite;
}

}  // namespace

void placeBackground(eng::Sprite* background, BackgroundPlacement placement, eng::Size winSize) {
    const float W = winSize.width, H = winSize.height;
    const eng::Size picture = background->contentSize();
    // Every zoomed placement scales both axes by the same zoom over the window-fitting factor.
    auto zoom = [&](float k) {
        background->setScaleX(k * W / picture.width);
        background->setScaleY(k * H / picture.height);
    };
    switch (placement) {
        case BackgroundPlacement::Full:
            background->setAnchorPoint({0, 0});
            zoom(1);
            background->setPosition(0, 0);
            background->setOpacity(255);
            break;
        case BackgroundPlacement::Zoom2Centred:
            background->setAnchorPoint({0.5f, 0.5f});
            zoom(2);
            background->setPosition(W / 2, H / 2);
            break;
        case BackgroundPlacement::Zoom15Centred:
            background->setAnchorPoint({0.5f, 0.5f});
            zoom(1.5f);
            background->setPosition(W / 2, H / 2);
            break;
        case BackgroundPlacement::Zoom2Left:
            background->setAnchorPoint({0.5f, 0.5f});
            zoom(2);
            background->setPosition(0, H / 2);
            break;
        case BackgroundPlacement::Zoom2At03:
            background->setAnchorPoint({0.5f, 0.5f});
            zoom(2);
            // 0.3 has no exact float: the product in double, rounded once, is the float nearest
            // 0.3 W, where a product in float can land one step away at some widths.
            background->setPosition(static_cast<float>(0.3 * static_cast<double>(W)), H / 2);
            break;
        case BackgroundPlacement::Zoom2TopRight:
            background->setAnchorPoint({1, 1});
            zoom(2);
            background->setPosition(W, H);
            break;
    }
}

std::string narrationFile(int page, int language) {
    return std::string(language != 0 ? "mfx/es/" : "mfx/en/") + std::to_string(page) + ".mp3";
}

float captionFontSize(eng::Size winSize) {
    const float W = winSize.width, H = winSize.height;
    // W / 22 on windows of 16:10 or narrower, exactly as before; wider windows (phones of 19.5:9)
    // are capped at H / 13.75, so the caption covers what it covers at 16:10 instead of hiding the
    // page. Compared in whole products, as the two are equal at 16:10.
    return W * 13.75f <= H * 22 ? W / 22 : H / 13.75f;
}

eng::Label* addCaption(eng::Layer* layer, eng::Size winSize, const std::string& text) {
    const float W = winSize.width;
    auto* label = eng::Label::create(text, kFont, captionFontSize(winSize));
    label->setName("captionLabel");
    label->setAnchorPoint({0.5f, 0.5f});
    // Its bottom edge on the screen's bottom edge.
    label->setPosition(W / 2, label->boundingBox().size.height / 2);
    label->setColor({0, 0, 0});
    label->setLitColor(kLitWordColor);
    layer->addChild(label, kTopZ);

    auto* strip = eng::Sprite::create("menu/base_label.png");
    strip->setName("captionBase");
    strip->setAnchorPoint({0, 0});
    strip->setPosition(0, 0);
    strip->setScaleX(W / strip->contentSize().width);
    strip->setScaleY(label->boundingBox().size.height / strip->contentSize().height);
    strip->setOpacity(200);
    layer->addChild(strip, kStripZ);
    return label;
}

void addHomeButton(eng::Layer* layer, eng::Size winSize,
                   const std::function<void(eng::Ref*)>& onPress) {
    const float H = winSize.height;
    auto* configItem = eng::MenuItemImage::create("menu/config1.png", "menu/config2.png", onPress);
    configItem->setName("configItem");
    configItem->setAnchorPoint({0, 1});
    configItem->setTag(kHomeTag);
    scaleToHeight(configItem, H / 9);
    configItem->setPosition(2, H - 2);
    configItem->setOpacity(100);
    auto* menu = eng::Menu::create({configItem});
    menu->setName("menu");
    menu->setPosition(0, 0);
    layer->addChild(menu, kHomeMenuZ);
}

void startArrowHint(eng::Sprite* arrow) {
    arrow->setOpacity(kArrowFaint);
    arrow->runAction(eng::Sequence::create(
        {motion::wait(kArrowWait), eng::FadeTo::create(kArrowFade, kArrowBright)}));
}

void goHome(eng::Ref* sender) {
    if (!sender || static_cast<eng::Node*>(sender)->tag() != kHomeTag) return;
    displayInterstitialCloseJNI();
    eng::Director::instance().replaceScene(
        MenuScene::scene(), eng::TransitionRequest::pageTurn(kPageTurnSeconds, true));
}

eng::Sprite* addPrevArrow(eng::Layer* layer, eng::Size winSize, std::optional<float> scale) {
    auto* arrow = framePicture("menu/next_i.png", "prevArrow", {0, 0.5f});
    if (scale) {
        arrow->setScale(*scale);
    } else {
        scaleToHeight(arrow, winSize.height / 3);
    }
    arrow->setPosition(0, winSize.height / 2);
    layer->addChild(arrow, kTopZ);
    return arrow;
}

bool StoryPage::init() {
    if (!eng::Layer::init()) return false;
    winSize = eng::Director::instance().winSize();
    const float W = winSize.width, H = winSize.height;

    auto* background = eng::Sprite::create(row_.background);
    background->setName("background");
    placeBackground(background, row_.placement, winSize);
    addChild(background, kBackgroundZ);

    addHomeButton(this, winSize, [this](eng::Ref* sender) { menuCallback(sender); });
    captionLabel = addCaption(this, winSize, _IDIOMA != 0 ? captions_.spanish : captions_.english);

    cargarMorvika();
    // Opened later: the narration when the sound is switched on, its word times for read-along.
    eng::expectAsset(narrationFile(row_.number, _IDIOMA));
    expectSpokenWords();

    setTouchEnabled(true);

    // The toolbar shares the sound button's factor, so equal pictures give equal buttons.
    soundButton = framePicture("menu/sound_on.png", "soundButton", {0.5f, 1});
    scaleToHeight(soundButton, H / 9);
    const float t = soundButton->scale();
    const float buttonWidth = soundButton->boundingBox().size.width;
    soundButton->setPosition(W / 2 - buttonWidth, H);
    addChild(soundButton, kToolbarZ);
    textButton =
        addToolbarPicture(this, "menu/text_on.png", "textButton", t, {W / 2, H}, kToolbarZ);
    repeatButton = addToolbarPicture(this, "menu/repeat.png", "repeatButton", t,
                                     {W / 2 + buttonWidth, H}, kToolbarZ);
    soundOffMark =
        addToolbarPicture(this, "menu/no.png", "soundOffMark", t, {W / 2 - buttonWidth, H}, kTopZ);
    textOffMark = addToolbarPicture(this, "menu/no.png", "textOffMark", t, {W / 2, H}, kTopZ);

    nextArrow = framePicture("menu/next_d.png", "nextArrow", {1, 0.5f});
    scaleToHeight(nextArrow, H / 3);
    const float a = nextArrow->scale();
    nextArrow->setPosition(W, H / 2);
    addChild(nextArrow, kTopZ);
    prevArrow = addPrevArrow(this, winSize, a);

    startArrowHint(nextArrow);
    startArrowHint(prevArrow);

    if (_SOUND_ON == 1) soundOffMark->setVisible(false);
    if (_TEXT_ON == 1) {
        textOffMark->setVisible(false);
    } else {
        captionLabel->setVisible(false);  // the strip stays, at the caption's height
    }
    // With narration off the music channel is left exactly as it was.
    if (_SOUND_ON == 1) playNarration();
    setWantsUpdate(true);
    return true;
}

void StoryPage::playNarration() {
    eng::AudioEngine::instance().playMusic(narrationFile(row_.number, _IDIOMA));
    heard_ = 0;
}

bool StoryPage::narrationIsOurs() const {
    return _SOUND_ON == 1 &&
           eng::AudioEngine::instance().musicFile() == narrationFile(row_.number, _IDIOMA);
}

void StoryPage::update(float dt) {
    followSound(dt);
    followNarration();
    turnByItself(dt);
}

void StoryPage::followSound(double dt) {
    const eng::AudioEngine& audio = eng::AudioEngine::instance();
    const double pulled = audio.musicPosition();
    if (!audio.hostPulls()) {
        heard_ = pulled;  // simulated sound moves with the book's clock already
        return;
    }
    if (audio.musicState() == eng::MusicState::Playing) heard_ += dt;
    heard_ = std::clamp(heard_, pulled - kSoundSlack, pulled + kSoundSlack);
}

double StoryPage::secondsUntilChange() const {
    double untilWord = eng::kNoChange;
    // A switch since the last frame (the host's read-along) shows at once.
    if (spokenWord(untilWord) != captionLabel->lit()) return 0;
    return eng::soonest(untilWord, untilTurnByItself());
}

std::optional<eng::CharRange> StoryPage::spokenWord(double& untilChange) const {
    untilChange = eng::kNoChange;
    const eng::AudioEngine& audio = eng::AudioEngine::instance();
    const eng::MusicState state = audio.musicState();
    if (!readingOptions().readAlong || _TEXT_ON != 1 || !narrationIsOurs() ||
        (state != eng::MusicState::Playing && state != eng::MusicState::Paused))
        return std::nullopt;
    if (!words_) words_ = &spokenWords(narrationFile(row_.number, _IDIOMA), captionLabel->text());
    if (state == eng::MusicState::Playing) untilChange = untilLitChanges(*words_, heard_);
    return wordAt(*words_, heard_);
}

void StoryPage::followNarration() {
    double untilChange = 0;
    const std::optional<eng::CharRange> lit = spokenWord(untilChange);
    if (lit == captionLabel->lit()) return;
    captionLabel->setLit(lit);
    eng::Director::instance().markChanged();
    eng::EventLog::instance().record("caption.lit", [&] {
        return lit ? nlohmann::json{{"first", lit->first}, {"last", lit->last}}
                   : nlohmann::json{{"first", nullptr}, {"last", nullptr}};
    });
}

void StoryPage::turnByItself(double dt) {
    eng::Director& director = eng::Director::instance();
    const eng::AudioEngine& audio = eng::AudioEngine::instance();
    const bool ours = narrationIsOurs();
    if (!ours || audio.musicState() != eng::MusicState::Ended) {
        narrationEndedAt_.reset();
        touchedSinceEnd_ = false;
        lastHeard_.reset();
        if (ours && audio.musicState() == eng::MusicState::Playing)
            lastHeard_ = Heard{director.time(), heard_};
        return;
    }
    // The music ran out during this frame's sound: as long after the last frame as it still had
    // to play then, however far apart the frames came.
    if (!narrationEndedAt_)
        narrationEndedAt_ =
            lastHeard_ ? std::min(director.time(),
                                  lastHeard_->time + audio.musicPosition() - lastHeard_->position)
                       : director.time() - dt;
    const double after = readingOptions().autoTurnSeconds;
    if (after <= 0 || touchedSinceEnd_ || director.isChangingScene() ||
        parent() != director.runningScene())
        return;
    if (director.time() - *narrationEndedAt_ >= after - 1e-9)
        turnTo(row_.next, eng::TransitionRequest::pageTurn(kPageTurnSeconds, false));
}

double StoryPage::untilTurnByItself() const {
    const eng::Director& director = eng::Director::instance();
    const double after = readingOptions().autoTurnSeconds;
    if (after <= 0 || touchedSinceEnd_ || !narrationIsOurs() || director.isChangingScene() ||
        parent() != director.runningScene())
        return eng::kNoChange;
    switch (eng::AudioEngine::instance().musicState()) {
        case eng::MusicState::Ended:
            if (!narrationEndedAt_) return 0;  // the next frame notes when it ended
            return std::max(0.0, *narrationEndedAt_ + after - 1e-9 - director.time());
        case eng::MusicState::Playing:
            // It has not ended yet, so the turn is at least that far away.
            return after;
        default:
            return eng::kNoChange;
    }
}

void StoryPage::turnTo(int screen, const eng::TransitionRequest& transition) {
    openScreen(screen, transition);
}

void StoryPage::touchesBegan(const std::vector<eng::Touch>& touches) {
    if (touches.empty()) return;
    if (narrationEndedAt_) touchedSinceEnd_ = true;
    const eng::Vec2 p = convertToNodeSpace(touches.front().location);
    // First box that holds the touch decides; the marks lie on their buttons and are not tested.
    if (soundButton->boundingBox().contains(p)) {
        if (_SOUND_ON == 1) {
            eng::AudioEngine::instance().pauseMusic();
            soundOffMark->setVisible(true);
            _SOUND_ON = 0;
        } else {
            soundOffMark->setVisible(false);
            _SOUND_ON = 1;
            playNarration();  // from the beginning: a new play, never a resume
        }
    } else if (textButton->boundingBox().contains(p)) {
        if (_TEXT_ON == 1) {
            textOffMark->setVisible(true);
            _TEXT_ON = 0;
            captionLabel->setVisible(false);
        } else {
            textOffMark->setVisible(false);
            _TEXT_ON = 1;
            captionLabel->setVisible(true);
        }
    } else if (repeatButton->boundingBox().contains(p)) {
        turnTo(row_.number, eng::TransitionRequest::crossFade(kReplaySeconds));
    } else if (nextArrow->boundingBox().contains(p)) {
        turnTo(row_.next, eng::TransitionRequest::pageTurn(kPageTurnSeconds, false));
    } else if (prevArrow->boundingBox().contains(p)) {
        turnTo(row_.previous, eng::TransitionRequest::pageTurn(kPageTurnSeconds, true));
    }
}

void StoryPage::menuCallback(eng::Ref* sender) { goHome(sender); }

}  // namespace talvorinda
