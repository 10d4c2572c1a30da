#include "engine/core/asset_arrivals.h"

#include <algorithm>
#include <set>

namespace eng {

namespace {

struct Arrivals {
    std::set<std::string, std::less<>> coming;
    unsigned long long arrived = 0;
    std::vector<AssetRequests*> recordings;
};

Arrivals& arrivals() {
    static Arrivals state;
    return state;
}

}  // namespace

void setAssetComing(const std::string& path, bool coming) {
    Arrivals& a = arrivals();
    if (coming)
        a.coming.insert(path);
    else if (a.coming.erase(path))
        ++a.arrived;
}

void clearAssetsComing() {
    Arrivals& a = arrivals();
    if (a.coming.empty()) return;
    a.coming.clear();
    ++a.arrived;
}

bool anyAssetComing() { return !arrivals().coming.empty(); }
unsigned long long assetArrivals() { return arrivals().arrived; }

bool assetOnItsWay(const std::string& path) {
    Arrivals& a = arrivals();
    const bool coming = !a.coming.empty() && a.coming.count(path) > 0;
    for (AssetRequests* r : a.recordings) r->note(path, coming);
    return coming;
}

AssetRequests::AssetRequests() { arrivals().recordings.push_back(this); }
AssetRequests::~AssetRequests() { std::erase(arrivals().recordings, this); }

void AssetRequests::note(const std::string& path, bool coming) {
    if (std::find(asked_.begin(), asked_.end(), path) != asked_.end()) return;
    asked_.push_back(path);
    if (coming) coming_.push_back(path);
}

}  // namespace eng
