// Which leading draw commands of a frame have stood still: drawn exactly as in the frames before
// (the same pictures in the same versions, blends and vertices). What they leave on the screen
// can then be kept and copied instead of drawn again. It does not touch GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene/draw_list.h"

namespace eng {

// The leading commands of one frame, exactly as drawn.
class DrawnPrefix {
  public:
    // Keeps the first `commands` commands of the list (all of them by default).
    void take(const DrawList& list, std::size_t commands = ~std::size_t{0});
    void clear();
    std::size_t commands() const { return commands_.size(); }
    // How many leading commands of the list are drawn as the kept ones were.
    std::size_t matching(const DrawList& list) const;

  private:
    struct Command {
        std::uint64_t texture;  // the picture's serial, 0 for none
        unsigned version;
        BlendMode blend;
        std::uint32_t quadCount;
    };
    std::vector<Command> commands_;
    std::vector<QuadVertex> vertices_;
};

class StillPrefix {
  public:
    // Frames a command must have been drawn the same before it counts as still. A picture that
    // changes every few frames (a blink) would otherwise be kept and thrown away as often.
    static constexpr int kFrames = 3;
    // This frame's list, compared with the last one's.
    void update(const DrawList& list);
    // The next frame knows nothing of the ones before (a transition, a lost context).
    void forget();
    // How many leading commands of the last list have been drawn alike for kFrames frames.
    std::size_t stillCommands() const { return still_; }

  private:
    DrawnPrefix last_;
    std::vector<int> alike_;  // frames each command of the last list has been drawn alike
    std::size_t still_ = 0;
};

}  // namespace eng
