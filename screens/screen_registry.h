// Every screen by number: 0 the title screen, 1 to 28 the pages. Used by the headless runner's
// `open N` and `captions` and by the narration tool; the screens themselves navigate directly.
#pragma once

#include <string>

#include "engine/scene/layer.h"

namespace talvorinda {

constexpr int kFirstPage = 1;
constexpr int kLastPage = 28;

// A new scene for screen n, built as its scene wrapper builds it; null when n is out of range.
eng::Scene* buildScreen(int n);

struct PageCaptions {
    std::string english;
    std::string spanish;
};
// The captions of page n (1..28), as the page shows them.
PageCaptions captionsOf(int page);

}  // namespace talvorinda
