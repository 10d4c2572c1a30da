/*
 * Maps screen numbers to scenes, captions and neighbouring screens through one table with a row
 * per page. The title screen has no row, so functions that take a screen number deal with 0 before
 * they check the page range. For the look ahead, a shown scene is turned back into its number by
 * name, the number into its neighbours, and each neighbour into a deferred build that goes through
 * the same builder as ordinary navigation.
 */
#include "app/screen_registry.h"

#include <array>

#include "book/flags.h"
#include "screens/pages/Scene1.h"
#include "screens/pages/Scene10.h"
#include "screens/pages/Scene11.h"
#include "screens/pages/Scene12.h"
#include "screens/pages/Scene13.h"
#include "screens/pages/Scene14.h"
#include "screens/pages/Scene15.h"
#include "screens/pages/Scene16.h"
#include "screens/pages/Scene17.h"
#include "screens/pages/Scene18.h"
#include "screens/pages/Scene19.h"
#include "screens/pages/Scene2.h"
#include "screens/pages/Scene20.h"
#include "screens/pages/Scene21.h"
#include "screens/pages/Scene22.h"
#include "screens/pages/Scene23.h"
#include "screens/pages/Scene24.h"
#include "screens/pages/Scene25.h"
#include "screens/pages/Scene26.h"
#include "screens/pages/Scene27.h"
#include "screens/pages/Scene28.h"
#include "screens/pages/Scene3.h"
#include "screens/pages/Scene4.h"
#include "screens/pages/Scene5.h"
#include "screens/pages/Scene6.h"
#include "screens/pages/Scene7.h"
#include "screens/pages/Scene8.h"
#include "screens/pages/Scene9.h"
#include "screens/title/menu_scene.h"

namespace talvorinda {

namespace {

struct PageEntry {
    eng::Scene* (*scene)();
    const Captions& captions;
};

// Row order is the page number: page n sits at index n - 1, so page 28 is row 27. The compiler
// rejects a row too many or too few, since a caption reference cannot stay unbound, but not two
// rows swapped. Filling the table builds no scene; it only stores function pointers and
// references.
const std::array<PageEntry, kLastPage>& pages() {
    static const std::array<PageEntry, kLastPage> table = {{
        {&Scene1::scene, Scene1::kCaptions},   {&Scene2::scene, Scene2::kCaptions},
        {&Scene3::scene, Scene3::kCaptions},   {&Scene4::scene, Scene4::kCaptions},
        {&Scene5::scene, Scene5::kCaptions},   {&Scene6::scene, Scene6::kCaptions},
        {&Scene7::scene, Scene7::kCaptions},   {&Scene8::scene, Scene8::kCaptions},
        {&Scene9::scene, Scene9::kCaptions},   {&Scene10::scene, Scene10::kCaptions},
        {&Scene11::scene, Scene11::kCaptions}, {&Scene12::scene, Scene12::kCaptions},
        {&Scene13::scene, Scene13::kCaptions}, {&Scene14::scene, Scene14::kCaptions},
        {&Scene15::scene, Scene15::kCaptions}, {&Scene16::scene, Scene16::kCaptions},
        {&Scene17::scene, Scene17::kCaptions}, {&Scene18::scene, Scene18::kCaptions},
        {&Scene19::scene, Scene19::kCaptions}, {&Scene20::scene, Scene20::kCaptions},
        {&Scene21::scene, Scene21::kCaptions}, {&Scene22::scene, Scene22::kCaptions},
        {&Scene23::scene, Scene23::kCaptions}, {&Scene24::scene, Scene24::kCaptions},
        {&Scene25::scene, Scene25::kCaptions}, {&Scene26::scene, Scene26::kCaptions},
        {&Scene27::scene, Scene27::kCaptions}, {&Scene28::scene, Scene28::kCaptions},
    }};
    return table;
}

}  // namespace

eng::Scene* buildScreen(int n) {
    if (n == 0) return MenuScene::scene();
    if (n < kFirstPage || n > kLastPage) return nullptr;
    return pages()[n - 1].scene();
}

int screenNumberOf(const eng::Scene& scene) {
    const std::string name = scene.screenName();
    if (name == "MenuScene") return 0;
    // Whole names are compared, so "Scene12" is not taken for page 1.
    for (int n = kFirstPage; n <= kLastPage; ++n)
        if (name == "Scene" + std::to_string(n)) return n;
    // neighboursOf turns -1 into an empty list, so an unknown scene gets no builds ahead.
    return -1;
}

std::vector<int> neighboursOf(int n) {
    if (n == 0) return {kFirstPage};
    if (n < kFirstPage || n > kLastPage) return {};
    // The next page first: a reader mostly reads on, and the look ahead builds them in this order.
    std::vector<int> near;
    if (n < kLastPage) near.push_back(n + 1);
    // Page 1 skips this, or the title would be listed twice: 1 gives {2, 0}, 5 gives {6, 4, 0}, 28
    // gives {27, 0}.
    if (n - 1 > 0) near.push_back(n - 1);
    near.push_back(0);
    return near;
}

eng::Director::UnseenBuilds unseenNeighbourBuilds(const eng::Scene& shown) {
    eng::Director::UnseenBuilds builds;
    // n is captured by value because the builds run after this loop has ended. The language is
    // read when a build runs, not when the list is made, so a change in between is kept.
    for (int n : neighboursOf(screenNumberOf(shown)))
        builds.push_back([n] {
            // The title reads the stored language into the flag as it is built; the reader's
            // flag stays.
            const std::int32_t language = _IDIOMA;
            eng::Scene* screen = buildScreen(n);
            _IDIOMA = language;
            return screen;
        });
    return builds;
}

// A page out of range, the title's 0 included, gives two empty strings.
PageCaptions captionsOf(int page) {
    if (page < kFirstPage || page > kLastPage) return {};
    const Captions& c = pages()[page - 1].captions;
    return {c.english, c.spanish};
}

}  // namespace talvorinda
