/*
 * Moves files from queue_ through current_ to done_ under mutex_, which is let go while pixels are
 * decoded. With its own thread, run() sleeps on wake_ and decodes whole files through decodeFront;
 * without one, decodeInSpareTime and waitUntilIdle work through decodeSlice, which keeps a
 * half-made decode in sliced_. Callers collect results from done_, or take() finishes the work on
 * their thread. Whenever current_ empties, finished_ wakes waitUntilIdle.
 */
#include "engine/image/decode_worker.h"

#include <algorithm>
#include <limits>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace eng {

namespace {
void lowerThisThreadsPriority() {
#if defined(__linux__)
    // Linux (and so Android) gives each thread its own nice value: the drawing thread keeps its
    // share.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}
}  // namespace

DecodeWorker& DecodeWorker::instance() {
    // Destroyed at exit, which stops and joins the thread before the process tears down.
    static DecodeWorker worker;
    return worker;
}

DecodeWorker::~DecodeWorker() {
    {
        // Set under the lock so that run() cannot miss it between testing its condition and going
        // to sleep. A decode under way still runs to its end before the join returns.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DecodeWorker::request(const std::string& file) {
    {
        std::lock_guard lock(mutex_);
        // A cancelled decode does not count as under way: its result will be dropped, so the file
        // is queued again.
        if (done_.count(file) || (current_ == file && !currentCancelled_) ||
            std::find(queue_.begin(), queue_.end(), file) != queue_.end())
            return;
        queue_.push_back(file);
        if (ownThread_ && !thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void DecodeWorker::keepOnly(const std::set<std::string>& wanted) {
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [&](const std::string& file) { return !wanted.count(file); });
    std::erase_if(done_, [&](const auto& entry) { return !wanted.count(entry.first); });
    if (current_.empty() || wanted.count(current_)) return;
    // A decode between its slices is not under way: it goes now.
    if (sliced_)
        dropSliced();
    else
        currentCancelled_ = true;
}

// Expects mutex_ to be held. It keeps no pixels, so a caller that wants them moves them out first.
void DecodeWorker::dropSliced() {
    sliced_.reset();
    current_.clear();
    currentCancelled_ = false;
    finished_.notify_all();
}

std::optional<Decoded> DecodeWorker::takeFinished(const std::string& file) {
    std::lock_guard lock(mutex_);
    auto it = done_.find(file);
    if (it == done_.end()) return std::nullopt;
    Decoded decoded = std::move(it->second);
    done_.erase(it);
    return decoded;
}

bool DecodeWorker::hasFinished(const std::string& file) const {
    std::lock_guard lock(mutex_);
    return done_.contains(file);
}

std::optional<Decoded> DecodeWorker::take(const std::string& file, bool& decodedHere) {
    decodedHere = false;
    {
        std::unique_lock lock(mutex_);
        auto it = done_.find(file);
        if (it != done_.end()) {
            Decoded decoded = std::move(it->second);
            done_.erase(it);
            return decoded;
        }
        auto queued = std::find(queue_.begin(), queue_.end(), file);
        if (queued != queue_.end()) {
            // Off the queue, so the worker does not decode it as well; the decode below runs
            // without the lock.
            queue_.erase(queued);
        } else if (current_ == file && sliced_) {
            // Begun in slices: the rest of it now.
            std::unique_ptr<PngDecode> rest = std::move(sliced_);
            dropSliced();
            lock.unlock();
            rest->advance(std::numeric_limits<int>::max());
            decodedHere = true;
            return Decoded{rest->result(), rest->takeImage()};
        } else if (current_ == file && !currentCancelled_) {
            // Under way at low priority, perhaps starved by a busy phone: the drawing thread does
            // not wait for it but decodes again, and the worker's result is dropped.
            currentCancelled_ = true;
        } else {
            // Also reached for a file already taken or cancelled.
            return std::nullopt;
        }
    }
    decodedHere = true;
    Decoded decoded;
    decoded.result = decodePng(file, decoded.image, PixelLayout::RgbWhenOpaque);
    return decoded;
}

std::size_t DecodeWorker::pending() const {
    std::lock_guard lock(mutex_);
    // Two queued and one under way give 3; once that one is cancelled, 2.
    return queue_.size() + (current_.empty() || currentCancelled_ ? 0 : 1);
}

void DecodeWorker::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    // Without a thread nobody else would empty the queue, so the caller does, and the wait below
    // then returns at once.
    if (!ownThread_)
        while (decodeSlice(lock, std::numeric_limits<int>::max())) {
        }
    finished_.wait(lock, [&] { return queue_.empty() && current_.empty(); });
}

void DecodeWorker::setDecodeHook(std::function<void(const std::string& file)> hook) {
    std::lock_guard lock(mutex_);
    decodeHook_ = std::move(hook);
}

void DecodeWorker::setOwnThread(bool on) {
    {
        std::lock_guard lock(mutex_);
        // Ignored without notice while work is queued or under way; finished pixels in done_ do
        // not prevent the switch.
        if (on == ownThread_ || (on && !kThreadsAvailable) || !queue_.empty() || !current_.empty())
            return;
        ownThread_ = on;
        if (on || !thread_.joinable()) return;
        stopping_ = true;
    }
    // The lock is released by now, because run() needs it to wake and see stopping_.
    wake_.notify_all();
    thread_.join();
    std::lock_guard lock(mutex_);
    thread_ = std::thread();
    // Left true, it would make a thread started later leave run() at once.
    stopping_ = false;
}

void DecodeWorker::decodeInSpareTime(std::chrono::steady_clock::duration budget) {
    const auto end = std::chrono::steady_clock::now() + budget;
    std::unique_lock lock(mutex_);
    if (ownThread_) return;
    // The slice comes before the clock check, so even a zero budget makes progress, and the last
    // slice may overrun the budget.
    while (decodeSlice(lock, kRowsPerSlice) && std::chrono::steady_clock::now() < end) {
    }
}

bool DecodeWorker::decodeSlice(std::unique_lock<std::mutex>& lock, int rows) {
    if (!sliced_) {
        if (queue_.empty()) return false;
        current_ = std::move(queue_.front());
        queue_.pop_front();
        currentCancelled_ = false;
        sliced_ = std::make_unique<PngDecode>(current_, PixelLayout::RgbWhenOpaque);
        if (const std::function<void(const std::string&)> hook = decodeHook_) {
            // A copy, since the hook runs unlocked and current_ may be cleared meanwhile by
            // keepOnly or take.
            const std::string file = current_;
            lock.unlock();
            hook(file);
            lock.lock();
            if (!sliced_) return true;  // the hook let it go
        }
    }
    // This thread is the only one that touches sliced_: no lock while it decodes.
    PngDecode* decode = sliced_.get();
    lock.unlock();
    const bool done = decode->advance(rows);
    lock.lock();
    if (done) {
        // Stored before dropSliced, which frees the decode and clears the current_ used as key
        // here.
        done_[current_] = Decoded{decode->result(), decode->takeImage()};
        dropSliced();
    }
    return true;
}

// Expects a non-empty queue, which run() has checked under the same lock.
void DecodeWorker::decodeFront(std::unique_lock<std::mutex>& lock) {
    current_ = std::move(queue_.front());
    queue_.pop_front();
    currentCancelled_ = false;
    const std::string file = current_;
    const std::function<void(const std::string&)> hook = decodeHook_;
    lock.unlock();
    if (hook) hook(file);
    Decoded decoded;
    decoded.result = decodePng(file, decoded.image, PixelLayout::RgbWhenOpaque);
    lock.lock();
    // take() or keepOnly may have cancelled the file while the lock was free. Storing the result
    // and clearing current_ under one lock means no caller finds a finished file in neither place.
    if (!currentCancelled_) done_[file] = std::move(decoded);
    current_.clear();
    currentCancelled_ = false;
    finished_.notify_all();
}

void DecodeWorker::run() {
    lowerThisThreadsPriority();
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is tested before sleeping, so a request made before this thread first
        // waits is not lost.
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        decodeFront(lock);
    }
}

}  // namespace eng
