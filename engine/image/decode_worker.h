// Decodes picture files into pixels ahead of need, on one background thread at low priority, so a
// page turn finds its pictures ready. It knows files only: it never sees a texture and never
// touches GL. The drawing thread asks for decodes, takes the finished pixels, and cancels what
// is no longer wanted; a decode not finished when its pixels are needed is done by the caller,
// which never waits for this thread. Where there are no threads (a browser build without them) the
// queue is worked off on the drawing thread instead, a few rows at a time in each frame's spare
// time (decodeInSpareTime), so no frame decodes a whole picture.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "engine/image/image.h"

namespace eng {

struct Decoded {
    ImageResult result;
    Image image;
};

class DecodeWorker {
  public:
    static DecodeWorker& instance();
    ~DecodeWorker();

    // Queues a decode of `file` unless it is queued, under way or finished already.
    void request(const std::string& file);
    // Forgets queued and finished decodes of every file not in `wanted`; one under way is dropped
    // when it ends.
    void keepOnly(const std::set<std::string>& wanted);
    // The finished decode of `file`, if there is one; never waits.
    std::optional<Decoded> takeFinished(const std::string& file);
    // Whether a finished decode of `file` waits to be taken.
    bool hasFinished(const std::string& file) const;
    // The decode of `file` now: the finished one, or one made on the calling thread
    // (`decodedHere`) when it was queued or under way (the worker's result is then dropped).
    // Nothing when it was never requested.
    std::optional<Decoded> take(const std::string& file, bool& decodedHere);
    // Decodes queued or under way.
    std::size_t pending() const;
    // Waits until nothing is queued or under way. For hosts on a fixed clock (the headless runner),
    // whose dumps and pictures must not depend on how fast this thread happened to be.
    void waitUntilIdle();
    // For tests: runs on the worker just before each decode, outside the lock, so a test can hold
    // the worker mid-decode. Empty: none.
    void setDecodeHook(std::function<void(const std::string& file)> hook);

    // Whether decodes run on a thread of their own: yes unless the build has no threads. Tests
    // switch it off to run the other path; only while nothing is queued or under way.
    static constexpr bool kThreadsAvailable =
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        false;
#else
        true;
#endif
    void setOwnThread(bool on);
    // The drawing thread's spare time at the end of a frame: without a thread of its own, the
    // worker decodes rows of the queued pictures here, a slice of kRowsPerSlice at a time, until
    // `budget` has passed (at least one slice), and goes on where it stopped next time. Does
    // nothing when the worker has its thread.
    static constexpr int kRowsPerSlice = 16;
    void decodeInSpareTime(std::chrono::steady_clock::duration budget);

  private:
    DecodeWorker() = default;
    void run();
    // Decodes the front of the queue on the calling thread; the lock is held on entry and exit.
    void decodeFront(std::unique_lock<std::mutex>& lock);
    // Without a thread: up to `rows` rows of the picture under way, starting the next queued one
    // when none is; false when there was nothing to decode. The lock is held on entry and exit.
    bool decodeSlice(std::unique_lock<std::mutex>& lock, int rows);
    void dropSliced();

    mutable std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<std::string> queue_;
    std::string current_;
    bool currentCancelled_ = false;
    std::unique_ptr<PngDecode> sliced_;  // current_'s decode without a thread, between slices
    std::map<std::string, Decoded> done_;
    std::function<void(const std::string&)> decodeHook_;
    bool stopping_ = false;
    bool ownThread_ = kThreadsAvailable;
    std::thread thread_;
};

}  // namespace eng
