/*
 * Keeps one process-wide set of paths still on their way and one list of live recordings. Setting,
 * clearing and plain queries touch only the set; assetOnItsWay also passes each request to the
 * live recordings. A recording joins the list when constructed and leaves it when destroyed, so
 * the raw pointers stay valid.
 */
#include "engine/core/asset_arrivals.h"

#include <algorithm>
#include <set>

namespace eng {

namespace {

struct Arrivals {
    std::set<std::string, std::less<>> coming;
    std::vector<AssetRequests*> recordings;
};

Arrivals& arrivals() {
    static Arrivals state;
    return state;
}

}  // namespace

void setAssetComing(const std::string& path, bool coming) {
    if (coming)
        arrivals().coming.insert(path);
    else
        arrivals().coming.erase(path);
}

void clearAssetsComing() { arrivals().coming.clear(); }
bool anyAssetComing() { return !arrivals().coming.empty(); }

bool assetComing(const std::string& path) {
    const auto& coming = arrivals().coming;
    return !coming.empty() && coming.count(path) > 0;
}

bool allArrived(const std::vector<std::string>& paths) {
    return std::none_of(paths.begin(), paths.end(), assetComing);
}

bool assetOnItsWay(const std::string& path) {
    const bool coming = assetComing(path);
    for (AssetRequests* r : arrivals().recordings) r->note(path, coming);
    return coming;
}

AssetRequests::AssetRequests() { arrivals().recordings.push_back(this); }
AssetRequests::~AssetRequests() { std::erase(arrivals().recordings, this); }

void AssetRequests::note(const std::string& path, bool coming) {
    // A repeated path keeps its first answer, even if it has arrived since.
    if (std::find(asked_.begin(), asked_.end(), path) != asked_.end()) return;
    asked_.push_back(path);
    if (coming) coming_.push_back(path);
}

}  // namespace eng
