// Every screen by number: 0 the title screen, 1 to 28 the pages. The application hands
// `buildScreen` to the screens at start (they navigate through it); the headless runner's `open N`
// and `captions`, the narration tool and the look-ahead of pictures use it directly.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "screens/screen.h"

namespace talvorinda {

// A new scene for screen n, built as its scene wrapper builds it; null when n is out of range.
eng::Scene* buildScreen(int n);

// The number of the screen a scene shows, or -1 for a scene that is none of the book's.
int screenNumberOf(const eng::Scene& scene);
// The screens one arrow or one button away from screen n: the previous and next pages, the title.
std::vector<int> neighboursOf(int n);
// The builds of those of the screen `shown`, one each, for the director to run unseen (never
// entered) and learn their pictures (it holds sounds and host calls meanwhile); the flags stay as
// they were, so a build has no effect beyond making nodes.
eng::Director::UnseenBuilds unseenNeighbourBuilds(const eng::Scene& shown);

struct PageCaptions {
    std::string english;
    std::string spanish;
};
// The captions of page n (1..28), as the page shows them.
PageCaptions captionsOf(int page);

}  // namespace talvorinda
