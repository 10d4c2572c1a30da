#include "screens/pages/Scene28.h"

#include "book/flags.h"
#include "book/host_bridge.h"
#include "engine/audio/audio_engine.h"
#include "engine/scene/director.h"
#include "screens/screen.h"

namespace talvorinda {

namespace {
constexpr int kPrevPage = 27;
constexpr int kThisPage = 28;
constexpr float kBackgroundOpacity = 220;
}  // namespace

const Captions Scene28::kCaptions = {" The end ", " Fin "};

bool Scene28::init() {
    if (!eng::Layer::init()) return false;
    winSize = eng::Director::instance().winSize();
    const float W = winSize.width, H = winSize.height;

    auto* background = eng::Sprite::create("menu/fondo28.png");
    background->setName("background");
    placeBackground(background, BackgroundPlacement::Full, winSize);
    background->setOpacity(kBackgroundOpacity);
    addChild(background, 0);

    addHomeButton(this, winSize, [this](eng::Ref* sender) { menuCallback(sender); });
    // Shown whatever _TEXT_ON holds: this page has no caption toggle.
    captionLabel = addCaption(this, winSize, _IDIOMA != 0 ? kCaptions.spanish : kCaptions.english);

    setTouchEnabled(true);

    prevArrow = addPrevArrow(this, winSize);
    startArrowHint(prevArrow);

    makerLogo = eng::Sprite::create("menu/tovimeko.png");
    makerLogo->setName("makerLogo");
    makerLogo->setAnchorPoint({0, 0.5f});
    makerLogo->setScale(W / 2.1f / makerLogo->contentSize().width);
    makerLogo->setPosition(W / 2, H / 2);
    addChild(makerLogo, kTopZ);

    // At the logo's scale, not its own, so both pictures are drawn alike.
    rateButton = eng::Sprite::create("menu/rate.png");
    rateButton->setName("rateButton");
    rateButton->setAnchorPoint({1, 0.5f});
    rateButton->setScale(makerLogo->scale());
    rateButton->setPosition(W / 2, H / 2);
    addChild(rateButton, kTopZ);

    // Only English has a closing narration; otherwise the music channel is left as it is.
    if (_SOUND_ON == 1 && _IDIOMA == 0)
        eng::AudioEngine::instance().playMusic(narrationFile(kThisPage, 0));
    return true;
}

void Scene28::touchesBegan(const std::vector<eng::Touch>& touches) {
    if (touches.empty()) return;
    const eng::Vec2 p = convertToNodeSpace(touches.front().location);
    // The logo first: on the centre line, where both pictures meet, the logo wins.
    if (makerLogo->boundingBox().contains(p)) {
        openUrlJNI(_IDIOMA, kLinkMakerLogo);
    } else if (rateButton->boundingBox().contains(p)) {
        openUrlJNI(_IDIOMA, kLinkRate);
    } else if (prevArrow->boundingBox().contains(p)) {
        openScreen(kPrevPage, eng::TransitionRequest::pageTurn(kPageTurnSeconds, true));
    }
}

void Scene28::menuCallback(eng::Ref* sender) { goHome(sender); }

}  // namespace talvorinda
