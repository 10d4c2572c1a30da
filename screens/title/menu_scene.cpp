/*
 * Lays out the title screen from the window's size and answers its touches. init reads the stored
 * language first, because the labels, the marker and the faded flag all depend on it; each later
 * item is placed from those already scaled and positioned. Menu items report to menuCallback,
 * which tells them apart by tag, while touchesBegan handles the corner picture and the turn to
 * page 1. The language and sound choices live in _IDIOMA and _SOUND_ON, outside the class, so they
 * outlast this layer.
 */
#include "screens/title/menu_scene.h"

#include "book/flags.h"
#include "book/host_bridge.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/asset_arrivals.h"
#include "engine/scene/director.h"
#include "engine/storage/key_value_store.h"
#include "screens/screen.h"

namespace talvorinda {

namespace {

constexpr const char* kFont = "fonts/Little School.ttf";
// Read in init and written in chooseLanguage; another key here would lose the choices already
// stored.
constexpr const char* kLanguageKey = "_IDIOMA";

// By language: 0 English, 1 Spanish. A freshly built screen shows the title with two blanks at
// its end; after a language change, with one.
constexpr const char* kSubtitle[] = {" Yelmoria ", " Yelmorita "};
constexpr const char* kTitleAtBuild[] = {" Quessandry  ", " Quessandria  "};
constexpr const char* kTitleAfterChange[] = {" Quessandry ", " Quessandria "};
constexpr const char* kAnnouncement[] = {"mfx/idiomes/0.mp3", "mfx/idiomes/1.mp3"};

// menuCallback switches on these values, so each menu item needs its own.
enum Tag { kConfigTag = 0, kEnglishTag = 1, kSpanishTag = 2, kSoundTag = 3 };

// Opacities on the 0 to 255 scale: the flag not chosen is drawn at 150, about 59 percent.
constexpr float kFaded = 150;
constexpr float kOpaque = 255;

}  // namespace

bool MenuScene::init() {
    if (!eng::Layer::init()) return false;
    winSize = eng::Director::instance().winSize();
    const float W = winSize.width, H = winSize.height;

    // A stored value outside 0..1 reads as English; the store keeps it until a flag is pressed.
    _IDIOMA = eng::KeyValueStore::instance().getInt(kLanguageKey, 0);
    // The unsigned cast turns negatives into huge numbers, so one comparison rejects both sides:
    // -1 becomes 4294967295 and reads as 0. The value indexes two-element arrays below and must be
    // 0 or 1.
    if (static_cast<std::uint32_t>(_IDIOMA) > 1) _IDIOMA = 0;

    fullScreenJNI();

    auto* background = eng::Sprite::create("menu/fondo.png");
    background->setName("background");
    background->setAnchorPoint({0, 0});
    background->setPosition(0, 0);
    // Width and height are scaled separately, so the picture fills the window exactly, even if its
    // proportions change.
    background->setScaleX(W / background->contentSize().width);
    background->setScaleY(H / background->contentSize().height);
    background->setOpacity(255);
    addChild(background, 0);

    auto* configItem = eng::MenuItemImage::create("menu/config1.png", "menu/config2.png", this,
                                                  &MenuScene::menuCallback);
    configItem->setName("configItem");
    configItem->setTag(kConfigTag);
    // Anchored by its top-left corner, so the 2-point margin holds at every window size.
    configItem->setAnchorPoint({0, 1});
    configItem->setPosition(2, H - 2);
    scaleToHeight(configItem, H / 9);

    englishFlag = eng::MenuItemImage::create("idiomes/bandera_1.png", "idiomes/bandera_1.png", this,
                                             &MenuScene::menuCallback);
    englishFlag->setName("englishFlag");
    englishFlag->setTag(kEnglishTag);
    // Scaled before the box is read below, so flagWidth is the width as drawn and not that of the
    // picture file.
    scaleToHeight(englishFlag, H / 9);
    const float flagScale = englishFlag->scale();
    const float flagWidth = englishFlag->boundingBox().size.width;
    englishFlag->setPosition(W / 3, H - englishFlag->boundingBox().size.height / 2);

    spanishFlag = eng::MenuItemImage::create("idiomes/bandera_2.png", "idiomes/bandera_2.png", this,
                                             &MenuScene::menuCallback);
    spanishFlag->setName("spanishFlag");
    spanishFlag->setTag(kSpanishTag);
    // Takes the English flag's scale, not one from its own picture, so pictures of equal size are
    // drawn equal.
    spanishFlag->setScale(flagScale);
    // One drawn flag width to the right: with W = 1200 and a flag 120 wide, the flags stand at x =
    // 400 and 520.
    spanishFlag->setPosition(englishFlag->position().x + flagWidth, englishFlag->position().y);

    languageMarker = eng::Sprite::create("idiomes/selected_90.png");
    languageMarker->setName("languageMarker");
    scaleToHeight(languageMarker, H / 8);
    addChild(languageMarker, 0);
    // The same marker and fading that chooseLanguage applies, but without storing or announcing
    // anything.
    if (_IDIOMA != 0) {
        languageMarker->setPosition(spanishFlag->position());
        englishFlag->setOpacity(kFaded);
    } else {
        languageMarker->setPosition(englishFlag->position());
        spanishFlag->setOpacity(kFaded);
    }

    soundItem =
        eng::MenuItemImage::create("sound_on.png", "sound_on.png", this, &MenuScene::menuCallback);
    soundItem->setName("soundItem");
    soundItem->setTag(kSoundTag);
    soundItem->setPosition(spanishFlag->position().x + 2 * flagWidth, englishFlag->position().y);
    scaleToHeight(soundItem, H / 8);
    // Laid over the sound item at the same place and height. Switching the sound shows or hides
    // this picture and leaves the item itself unchanged.
    soundOffPicture = eng::Sprite::create("sound_off.png");
    soundOffPicture->setName("soundOffPicture");
    soundOffPicture->setPosition(soundItem->position());
    scaleToHeight(soundOffPicture, H / 8);
    addChild(soundOffPicture, 2);
    // Any value other than 1 counts as off and leaves the picture showing, which matches the test
    // in menuCallback.
    if (_SOUND_ON == 1) soundOffPicture->setVisible(false);

    auto* menu = eng::Menu::create({configItem, englishFlag, spanishFlag, soundItem});
    menu->setName("menu");
    // With the menu at the origin, item positions are also layer positions. The marker and the
    // sound-off picture are children of the layer and copy those positions, so moving the menu
    // would separate them.
    menu->setPosition(0, 0);
    addChild(menu, 1);

    titleLabel = eng::Label::create(kTitleAtBuild[_IDIOMA], kFont, H / 7);
    titleLabel->setName("titleLabel");
    subtitleLabel = eng::Label::create(kSubtitle[_IDIOMA], kFont, H / 11);
    subtitleLabel->setName("subtitleLabel");
    titleLabel->setAnchorPoint({0.5f, 0.5f});
    titleLabel->setPosition(W / 2, 0.7f * H);
    titleLabel->setColor({0, 0, 0});
    addChild(titleLabel, 11);
    subtitleLabel->setAnchorPoint({0.5f, 0.5f});
    // Centred on the title's top edge, so it follows the title's font size. At H = 800 the title's
    // centre is at y = 560, and a title box 120 high puts the subtitle at 620.
    subtitleLabel->setPosition(
        W / 2, titleLabel->position().y + titleLabel->boundingBox().size.height / 2);
    subtitleLabel->setColor({0, 0, 0});
    addChild(subtitleLabel, 11);

    kidsPicture = eng::Sprite::create("menu/kids3.png");
    kidsPicture->setName("kidsPicture");
    kidsPicture->setAnchorPoint({0, 0});
    kidsPicture->setPosition(5, 5);
    scaleToHeight(kidsPicture, H / 7);
    addChild(kidsPicture, 20);

    setTouchEnabled(true);

    // Played on a flag's touch, so the title opens only with them here.
    for (const char* announcement : kAnnouncement) eng::expectAsset(announcement);

    // Coming back from a page silences its narration.
    eng::AudioEngine::instance().pauseMusic();
    return true;
}

// Expects 0 or 1, since the value indexes the text and sound tables. The screen is updated in
// place, without building a new scene.
void MenuScene::chooseLanguage(int language) {
    eng::MenuItemImage* chosen = language == 0 ? englishFlag : spanishFlag;
    eng::MenuItemImage* other = language == 0 ? spanishFlag : englishFlag;
    _IDIOMA = language;
    languageMarker->setPosition(chosen->position());
    other->setOpacity(kFaded);
    chosen->setOpacity(kOpaque);
    eng::KeyValueStore& store = eng::KeyValueStore::instance();
    store.setInt(kLanguageKey, language);
    // Flushed at once, so the choice does not wait for a later write.
    store.flush();
    eng::AudioEngine& audio = eng::AudioEngine::instance();
    // Cuts off an announcement still playing, so pressing both flags quickly does not make them
    // overlap.
    audio.stopAllEffects();
    audio.playEffect(kAnnouncement[language]);
    titleLabel->setText(kTitleAfterChange[language]);
    subtitleLabel->setText(kSubtitle[language]);
}

// The cast is unchecked, so only nodes may be registered with this callback; the four menu items
// are.
void MenuScene::menuCallback(eng::Ref* sender) {
    switch (static_cast<eng::Node*>(sender)->tag()) {
        case kConfigTag:
            openUrlJNI(0, kLinkConfig);
            break;
        case kEnglishTag:
            chooseLanguage(0);
            break;
        case kSpanishTag:
            chooseLanguage(1);
            break;
        case kSoundTag:
            // Flips the flag and its picture together. The change is not written to the store
            // here.
            if (_SOUND_ON == 1) {
                soundOffPicture->setVisible(true);
                _SOUND_ON = 0;
            } else {
                soundOffPicture->setVisible(false);
                _SOUND_ON = 1;
            }
            break;
        default:
            break;
    }
}

void MenuScene::touchesBegan(const std::vector<eng::Touch>& touches) {
    // front() on an empty vector is undefined, so this must come first.
    if (touches.empty()) return;
    // Converted to the layer's space because the picture is a child of the layer and its bounding
    // box is in that space. Only the first touch is looked at.
    eng::Vec2 location = convertToNodeSpace(touches.front().location);
    if (kidsPicture->boundingBox().contains(location)) {
        openUrlJNI(_IDIOMA, kLinkKidsPicture);
        // Without this return, a touch on the picture would open the link and turn the page as
        // well.
        return;
    }
    openScreen(kFirstPage, eng::TransitionRequest::pageTurn(kPageTurnSeconds, false));
}

}  // namespace talvorinda
