// Files on their way. A host that brings the book's files while the book runs (a browser fetching
// them) names those not here yet, and each again once it has arrived or will never come. The
// engine's file users (pictures, fonts, sounds) ask here before they open a file: one on its way is
// neither opened nor reported missing; they hand out a stand-in and keep nothing, and the screen
// that asked for it waits (Director::replaceSceneWhenReady). A file never named is here, or
// missing as always. Drawing-thread only.
#pragma once

#include <string>
#include <vector>

namespace eng {

void setAssetComing(const std::string& path, bool coming);
// Every file counts as here again.
void clearAssetsComing();
bool anyAssetComing();
bool assetComing(const std::string& path);
// Whether none of `paths` is on its way any more: what waits on files looks again only then.
bool allArrived(const std::vector<std::string>& paths);

// A file user asks for a file (whether or not it opens it anew): the recordings under way note it.
// True when the file is on its way.
bool assetOnItsWay(const std::string& path);
// A screen names, as it is built, a file it opens only later (a sound on a touch), so that it
// waits for that file as for its pictures.
inline void expectAsset(const std::string& path) { assetOnItsWay(path); }

// Every file asked for while one lives, once each in the order first asked, and those of them that
// were on their way. Recordings nest; each sees every request made while it lives.
class AssetRequests {
  public:
    AssetRequests();
    ~AssetRequests();
    AssetRequests(const AssetRequests&) = delete;
    AssetRequests& operator=(const AssetRequests&) = delete;

    const std::vector<std::string>& asked() const { return asked_; }
    const std::vector<std::string>& coming() const { return coming_; }

  private:
    friend bool assetOnItsWay(const std::string& path);
    void note(const std::string& path, bool coming);
    std::vector<std::string> asked_;
    std::vector<std::string> coming_;
};

}  // namespace eng
