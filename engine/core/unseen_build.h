// While a screen is built unseen (only to learn which pictures it will need), nothing may happen
// outside its node tree: no sound starts or stops, no host is called. The modules with such effects
// ask `UnseenBuild::active()` and do nothing then. Drawing-thread only, like every build.
#pragma once

namespace eng {

class UnseenBuild {
  public:
    UnseenBuild() { ++depth_; }
    ~UnseenBuild() { --depth_; }
    UnseenBuild(const UnseenBuild&) = delete;
    UnseenBuild& operator=(const UnseenBuild&) = delete;

    static bool active() { return depth_ > 0; }

  private:
    static inline int depth_ = 0;
};

}  // namespace eng
