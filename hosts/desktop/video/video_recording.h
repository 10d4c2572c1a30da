// `--video FILE`: the book recorded as a read-aloud video. A fresh session on a store of its own
// (the language chosen) runs on a clock of 1/fps s; after every frame the picture the library drew
// and the frame's share of the sound it mixed for the host go to the MP4 writer. Without a script
// it reads as a child would be read to: the title for a moment, a tap, then pages --from to --to
// turning by themselves; with a script it records whatever the script does (a trailer).
// Progress goes to `out` (a bar on a terminal, a line a page otherwise), then one line with the
// file, its duration and size, and one with the recording's speed. It never leaves a partial file
// at the output path.
#pragma once

#include <iosfwd>
#include <vector>

#include "hosts/desktop/script/script.h"
#include "hosts/desktop/video/video_options.h"

namespace talvorinda::video {

// 0 when the video was written, 2 for bad input (the output path, a size the encoder refuses, a
// script command that cannot run), 1 when recording failed (a write error, a page that never
// turned).
int recordVideo(const VideoOptions& video, const runner::SessionOptions& session,
                const std::vector<runner::Command>* script, std::ostream& out, std::ostream& err,
                bool terminal);

}  // namespace talvorinda::video
