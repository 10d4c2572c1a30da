// The key-value store against real files: round trips, bad files, failed writes, and a writer
// killed at random moments that must never leave a torn file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/storage/key_value_store.h"

namespace fs = std::filesystem;
using eng::KeyValueStore;
using nlohmann::json;

namespace {

// A file that cannot be opened gives an empty string, which json::parse then rejects by throwing,
// so a missing store still fails a test that expects contents.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The unnamed stream is closed at the end of the statement, so the text is in the file when this
// returns. The parent folder must exist already.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Sorted because a directory is listed in no particular order. Names starting with a dot are
// included, so leftover temporaries of the store show up here.
std::vector<std::string> entriesOf(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "store_test.XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so pattern holds the new folder's
        // path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "store.json";
        // The sink captures this fixture, so TearDown must put the previous one back before the
        // fixture goes away.
        previousSink_ = eng::setLogSink(
            [this](eng::LogLevel, const std::string& line) { logs_.push_back(line); });
    }
    void TearDown() override {
        eng::setLogSink(previousSink_);
        fs::remove_all(dir_);
    }

    fs::path dir_;
    fs::path file_;
    std::vector<std::string> logs_;
    eng::LogSink previousSink_;
};

TEST_F(StoreTest, ValuesSurviveANewInstanceAndOnlyTheStoreFileRemains) {
    // None of the parent folders exist yet; flush has to create them.
    const fs::path nested = dir_ / "not" / "yet" / "store.json";
    {
        KeyValueStore store(nested.string());
        EXPECT_EQ(store.getInt("_IDIOMA", 7), 7) << "a missing file reads as empty";
        store.setInt("_IDIOMA", 1);
        store.setInt("lowest", std::numeric_limits<int>::min());
        store.setInt("highest", std::numeric_limits<int>::max());
        // Set twice, and the last value wins. It is 0 with a fallback of 7, so a stored zero
        // cannot be mistaken for an absent key.
        store.setInt("_IDIOMA", 0);
        EXPECT_EQ(store.getInt("_IDIOMA", 7), 0);
        ASSERT_TRUE(store.flush());
    }
    KeyValueStore reread(nested.string());
    EXPECT_EQ(reread.getInt("_IDIOMA", 7), 0);
    EXPECT_EQ(reread.getInt("lowest", 0), std::numeric_limits<int>::min());
    EXPECT_EQ(reread.getInt("highest", 0), std::numeric_limits<int>::max());
    EXPECT_EQ(reread.getInt("absent", -3), -3);
    EXPECT_EQ(json::parse(readText(nested)),
              (json{{"_IDIOMA", 0}, {"lowest", INT32_MIN}, {"highest", INT32_MAX}}));
    EXPECT_EQ(entriesOf(nested.parent_path()), std::vector<std::string>{"store.json"})
        << "no temporary left behind";
    EXPECT_TRUE(logs_.empty());
}

TEST_F(StoreTest, SetPathForgetsUnflushedValuesAndReadsTheNewFile) {
    writeText(file_, R"({"_IDIOMA": 1})");
    KeyValueStore store((dir_ / "other.json").string());
    store.setInt("_IDIOMA", 0);
    store.setPath(file_.string());
    EXPECT_EQ(store.path(), file_.string());
    // Three numbers tell the outcomes apart: 1 comes from the new file, 0 would be the forgotten
    // value and 5 the fallback of a file not read.
    EXPECT_EQ(store.getInt("_IDIOMA", 5), 1);
    // Changing the path does not flush the old store, so its file never comes into being.
    EXPECT_FALSE(fs::exists(dir_ / "other.json"));
}

TEST_F(StoreTest, FlushKeepsKeysThisProcessNeverTouched) {
    const json original = {{"_IDIOMA", 0}, {"other", 7}, {"note", "kept as it is"}};
    writeText(file_, original.dump());

    // Nothing is read or set on this instance, so flush itself has to take in the file's contents
    // before writing.
    KeyValueStore untouched(file_.string());
    ASSERT_TRUE(untouched.flush()) << "a flush before any read must not drop the file's keys";
    EXPECT_EQ(json::parse(readText(file_)), original);

    KeyValueStore store(file_.string());
    store.setInt("_IDIOMA", 1);
    ASSERT_TRUE(store.flush());
    // "note" is no integer and the store cannot return it through getInt, yet it has to come
    // through the rewrite unchanged.
    json expected = original;
    expected["_IDIOMA"] = 1;
    EXPECT_EQ(json::parse(readText(file_)), expected);
}

TEST_F(StoreTest, CorruptFileReadsAsEmptyWithOneLineAndIsReplacedAtFlush) {
    // Several of these hold a readable "_IDIOMA": 1 before the damage; nothing may be salvaged
    // from them. The binary one gives its length because it contains a zero byte, at which a plain
    // literal would end.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not JSON", "_IDIOMA=1"},
        {"truncated", R"({"_IDIOMA": 1, "b)"},
        {"trailing garbage", R"({"_IDIOMA": 1}})"},
        {"array", "[1, 2]"},
        {"number", "1"},
        {"string", R"("_IDIOMA")"},
        {"null", "null"},
        {"binary", std::string("\x7f\x45\x4c\x46\x00\x01", 6)},
        {"invalid UTF-8 key", "{\"\xff\": 1}"},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        logs_.clear();
        writeText(file_, contents);
        KeyValueStore store(file_.string());
        EXPECT_EQ(store.getInt("_IDIOMA", -1), -1);
        ASSERT_EQ(logs_.size(), 1u);
        EXPECT_NE(logs_[0].find(file_.string()), std::string::npos) << logs_[0];
        store.setInt("b", 2);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(json::parse(readText(file_)), (json{{"b", 2}}));
        // Still the one line from loading: neither setting a value nor replacing the corrupt file
        // adds another.
        EXPECT_EQ(logs_.size(), 1u);
    }
}

// Arrays within arrays, the innermost empty: nested(3) is "[[[]]]". The text is 2 * depth
// characters long.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(StoreTest, NestingBeyondTheLimitIsCorruptAndTheNextFlushWritesACleanStore) {
    // Brackets inside strings do not nest; 32 levels of real nesting still read.
    const std::string deepestKept = nested(31);
    // The enclosing object is a level too: 31 arrays inside it make 32, which still reads, while
    // nested(32) in the loop below makes 33 and is refused.
    writeText(file_, R"({"_IDIOMA": 1, "s": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "x": )" +
                         deepestKept + "}");
    {
        KeyValueStore store(file_.string());
        EXPECT_EQ(store.getInt("_IDIOMA", 0), 1);
        // "s" and "x" were never asked for; their lines come from loading the file.
        EXPECT_EQ(logs_.size(), 2u) << "one line each for the values that are not integers";
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(json::parse(readText(file_))["x"], json::parse(deepestKept));
    }
    // The first depth is just over the limit; the large ones would also strain the stack of a
    // parser that recursed once per level.
    for (const int depth : {32, 10'000, 100'000}) {
        SCOPED_TRACE(depth);
        logs_.clear();
        writeText(file_, R"({"_IDIOMA": 1, "x": )" + nested(depth) + "}");
        KeyValueStore store(file_.string());
        // The file says 1, so 0 can only be the fallback: a store nested too deeply is given up
        // whole, including its good keys.
        EXPECT_EQ(store.getInt("_IDIOMA", 0), 0) << "the book starts in its first language";
        ASSERT_EQ(logs_.size(), 1u);
        EXPECT_NE(logs_[0].find(file_.string()), std::string::npos) << logs_[0];
        EXPECT_NE(logs_[0].find("nested"), std::string::npos) << logs_[0];
        store.setInt("_IDIOMA", 0);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(json::parse(readText(file_)), (json{{"_IDIOMA", 0}}));
    }
}

TEST_F(StoreTest, FlushWritesCompactlySoNestedValuesKeepTheirSize) {
    const std::string text = R"({"_IDIOMA": 1, "x": )" + nested(30) + R"(, "y": {"a": [1, 2]}})";
    writeText(file_, text);
    KeyValueStore store(file_.string());
    store.setInt("z", 3);
    ASSERT_TRUE(store.flush());
    const std::string written = readText(file_);
    // The new key adds six characters, a comma and "z":3, and the newline one more. That makes 7,
    // below the 8 allowed, so indenting the nested arrays would break the bound.
    EXPECT_LT(written.size(), text.size() + 8) << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    json expected = json::parse(text);
    expected["z"] = 3;
    EXPECT_EQ(json::parse(written), expected);
}

TEST_F(StoreTest, NonRegularFilesAtThePathReadAsEmptyWithoutBlocking) {
    ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    // In a child, so that a read blocked on the FIFO fails the test instead of hanging it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opening a FIFO for reading normally waits for a writer. If that happens, SIGALRM ends
        // the child, and WIFEXITED is false in the parent.
        alarm(20);
        KeyValueStore store(file_.string());
        const bool empty = store.getInt("_IDIOMA", 5) == 5;
        store.setInt("_IDIOMA", 1);
        // _exit skips the test framework's and the fixture's clean-up, which belongs to the parent
        // and would remove the shared folder. Status 0 needs both the empty read and a successful
        // flush.
        _exit(empty && store.flush() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the store blocked on a FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_regular_file(file_)) << "the flush replaces the FIFO with a store";
    EXPECT_EQ(json::parse(readText(file_)), (json{{"_IDIOMA", 1}}));

    // Repeated in the parent because the child's log lines went into its own copy of logs_.
    fs::remove(file_);
    ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    KeyValueStore store(file_.string());
    // Here a blocked read would end the whole test program; alarm(0) below calls the signal off
    // once the read has returned.
    alarm(20);
    EXPECT_EQ(store.getInt("_IDIOMA", 5), 5);
    alarm(0);
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find("not a regular file"), std::string::npos) << logs_[0];
}

TEST_F(StoreTest, LoadingRemovesTemporariesOfKilledFlushesAndNothingElse) {
    writeText(file_, R"({"_IDIOMA": 1})");
    // Names a flush gives its temporary: a dot, the store's file name, another dot and six letters
    // or digits. These two are unlocked, so they count as left behind.
    for (const char* name : {".store.json.aB3xYz", ".store.json.000000"})
        writeText(dir_ / name, "{\"_ID");
    // Each misses the pattern in one way: another store's name, five characters, seven, three, no
    // leading dot, and a character that is neither letter nor digit.
    const std::vector<std::string> kept = {".other.json.aB3xYz",  ".store.json.aB3xY",
                                           ".store.json.aB3xYz1", ".store.json.tmp",
                                           "store.json.aB3xYz",   ".store.json.a-3xYz"};
    for (const std::string& name : kept) writeText(dir_ / name, "mine");
    // The name fits the pattern, with six letters at the end, but it is a folder and has to stay.
    fs::create_directory(dir_ / ".store.json.dirXYZ");
    // A flush in progress holds its temporary locked: another process's start must leave it.
    const fs::path live = dir_ / ".store.json.Live01";
    writeText(live, "{\"_ID");
    const int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    // An flock belongs to the open file description, not to the process. The store opens the file
    // anew and so meets the lock here just as it would from another process.
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
    KeyValueStore store(file_.string());
    // The first read loads the file and tidies up, so the lock must be held until it has returned.
    EXPECT_EQ(store.getInt("_IDIOMA", 0), 1);
    ::close(liveFd);
    std::vector<std::string> expected = kept;
    expected.push_back(".store.json.Live01");
    expected.push_back(".store.json.dirXYZ");
    expected.push_back("store.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entriesOf(dir_), expected);
    EXPECT_TRUE(logs_.empty());
}

TEST_F(StoreTest, ValuesThatAreNotInt32AreIgnoredOneLineEachAndKeptOnFlush) {
    // The integers sit just past the edges: 2147483648 is the largest int plus one, -2147483649
    // the smallest less one, and "huge" is the largest unsigned 64-bit value. 2.0 is refused as
    // well, although it is whole.
    const json file = {
        {"float", 1.5},
        {"whole float", 2.0},
        {"string", "1"},
        {"bool", true},
        {"null", nullptr},
        {"array", {1}},
        {"object", {{"a", 1}}},
        {"too big", 2147483648LL},
        {"too small", -2147483649LL},
        {"huge", 18446744073709551615ULL},
        {"good", 3},
    };
    writeText(file_, file.dump());
    KeyValueStore store(file_.string());
    for (const auto& item : file.items()) {
        const std::string& key = item.key();
        if (key == "good") continue;
        EXPECT_EQ(store.getInt(key, -9), -9) << key;
        const auto named = std::count_if(logs_.begin(), logs_.end(), [&](const std::string& line) {
            // The key is searched with its quotes, so the line about "whole float" does not count
            // for "float".
            return line.find(file_.string()) != std::string::npos &&
                   line.find('"' + key + '"') != std::string::npos;
        });
        EXPECT_EQ(named, 1) << key;
    }
    EXPECT_EQ(store.getInt("good", -9), 3);
    // Ten of the eleven entries are not ints, and "good" adds no line.
    EXPECT_EQ(logs_.size(), file.size() - 1);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(json::parse(readText(file_)), file);
}

TEST_F(StoreTest, UnwritablePlacesFailWithOneLineAndNoLitter) {
    // A directory where the file should be: unreadable, and it cannot be renamed over.
    fs::create_directory(file_);
    KeyValueStore overDirectory(file_.string());
    EXPECT_EQ(overDirectory.getInt("_IDIOMA", 4), 4);
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find(file_.string()), std::string::npos) << logs_[0];
    overDirectory.setInt("_IDIOMA", 1);
    EXPECT_FALSE(overDirectory.flush());
    ASSERT_EQ(logs_.size(), 2u);
    EXPECT_NE(logs_[1].find(file_.string()), std::string::npos) << logs_[1];
    EXPECT_TRUE(fs::is_directory(file_));
    // Listing the folder shows that the failed flush took its temporary away again.
    EXPECT_EQ(entriesOf(dir_), std::vector<std::string>{"store.json"})
        << "the temporary must be removed";

    // A parent directory that cannot be created because a file is in the way.
    writeText(dir_ / "plain", "x");
    KeyValueStore underFile((dir_ / "plain" / "store.json").string());
    underFile.setInt("_IDIOMA", 1);
    // Cleared after setInt, so that the single line expected below is the one from the flush.
    logs_.clear();
    EXPECT_FALSE(underFile.flush());
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find(underFile.path()), std::string::npos) << logs_[0];
}

TEST_F(StoreTest, NumbersBeyond64BitsAreDroppedWithALineNotRewrittenAsFloats) {
    // 18446744073709551616 is one more than an unsigned 64-bit integer holds, and
    // -9223372036854775809 one less than a signed one. A JSON library that falls back to floating
    // point would write the first back as about 1.8e+19.
    writeText(file_,
              R"({"_IDIOMA": 1, "beyond": 18446744073709551616, "below": -9223372036854775809,)"
              R"( "inside": [1, {"a": 99999999999999999999}], "float": 1.5, "exp": 2e3,)"
              R"( "twice": 99999999999999999999, "twice": 5})");
    KeyValueStore store(file_.string());
    EXPECT_EQ(store.getInt("_IDIOMA", 0), 1);
    // For "inside" the number is two levels down, but the line names the top-level key, and the
    // whole value is dropped with it.
    for (const char* key : {"beyond", "below", "inside"}) {
        const auto named = std::count_if(logs_.begin(), logs_.end(), [&](const std::string& line) {
            return line.find(std::string("\"") + key + '"') != std::string::npos &&
                   line.find("64 bits") != std::string::npos;
        });
        EXPECT_EQ(named, 1) << key;
    }
    ASSERT_TRUE(store.flush());
    const std::string written = readText(file_);
    // The exponent form would betray a large number rewritten as a float; 2e3 does not cause it,
    // as it comes back as 2000.0.
    EXPECT_EQ(written.find("e+"), std::string::npos) << written;
    // "twice" stays with 5: the later of two equal keys counts, so the oversized first value does
    // not cost the key.
    EXPECT_EQ(json::parse(written),
              json::parse(R"({"_IDIOMA": 1, "float": 1.5, "exp": 2000.0, "twice": 5})"));
}

TEST_F(StoreTest, AFileBeyondAMebibyteIsCorruptAndNotRead) {
    const std::string store = R"({"_IDIOMA": 1})";
    // Spaces after the object are valid JSON, so the size alone decides: 1,048,576 bytes are read
    // and 1,048,577 are refused. The size must be at least that of the store text.
    const auto padded = [&](std::size_t size) {
        return store + std::string(size - store.size(), ' ');
    };
    writeText(file_, padded(1 << 20));
    EXPECT_EQ(KeyValueStore(file_.string()).getInt("_IDIOMA", 0), 1) << "a mebibyte is still read";
    EXPECT_TRUE(logs_.empty());

    // The sparse file costs no disk; read whole it would cost 2 GiB of memory.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"one byte over", [&] { writeText(file_, padded((1 << 20) + 1)); }},
        {"2 GiB, sparse",
         [&] {
             writeText(file_, store);
             // Growing the file leaves a hole that reads as zero bytes, after a beginning that
             // looks like a good store.
             fs::resize_file(file_, std::uintmax_t{2} << 30);
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        logs_.clear();
        // Made afresh for each case, because the flush at the end of the previous one replaced the
        // file.
        make();
        KeyValueStore big(file_.string());
        EXPECT_EQ(big.getInt("_IDIOMA", 0), 0);
        ASSERT_EQ(logs_.size(), 1u);
        EXPECT_NE(logs_[0].find("larger than"), std::string::npos) << logs_[0];
        big.setInt("b", 2);
        ASSERT_TRUE(big.flush()) << "a corrupt store is replaced";
        EXPECT_EQ(json::parse(readText(file_)), (json{{"b", 2}}));
    }
}

TEST_F(StoreTest, AStoreThatCannotBeReadIsNeverOverwritten) {
    // Another user's store in a folder anyone may write: the case where a flush could replace it.
    // Root reads any file, so the reading side drops to another user.
    const std::string original = R"({"_IDIOMA": 1, "kept": 7})";
    writeText(file_, original);
    // Without any permission even the owner cannot open it, so the test also works when it is not
    // run as root.
    fs::permissions(file_, fs::perms::none);
    // Renaming over a file needs rights on the folder, not on the file. With the folder open to
    // everyone, only the store's own refusal keeps the original in place.
    fs::permissions(dir_, fs::perms::all);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        // Status 77 tells the parent to skip the test.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        KeyValueStore store(file_.string());
        if (store.getInt("_IDIOMA", 5) != 5) _exit(1);
        // The child has its own copy of logs_, still empty at the fork, so it must check the lines
        // itself and report through its exit status.
        if (logs_.size() != 1 || logs_[0].find("unreadable") == std::string::npos ||
            logs_[0].find(file_.string()) == std::string::npos)
            _exit(2);
        store.setInt("_IDIOMA", 0);
        // Values set in memory still work for the rest of the run, although they will not be
        // written.
        if (store.getInt("_IDIOMA", 5) != 0) _exit(3);
        if (store.flush()) _exit(4);
        // The refused flush adds no line to the one from loading.
        _exit(logs_.size() == 1 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Restored before the checks, because the parent has to read the file again below.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become another user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 value, 2 log line, 3 setInt, 4 flush wrote, 5 lines";
    EXPECT_EQ(readText(file_), original);
    EXPECT_EQ(entriesOf(dir_), std::vector<std::string>{"store.json"});
}

TEST_F(StoreTest, AnotherProcessStartingOnTheStoreLosesNoFlush) {
    // The player and the runner share the default store: each start tidies up after killed
    // flushes, and must not take a live one's temporary for such.
    auto* starts = static_cast<int*>(
        mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    // A shared mapping stays common to both processes after the fork, whereas an ordinary variable
    // would be copied and the parent would never see it change.
    ASSERT_NE(starts, MAP_FAILED);
    *starts = 0;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The loop below has no end, so the kernel is asked to kill the child if the parent dies
        // first.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (;;) {
            // A new instance every time, because the tidying happens when a store first loads;
            // getInt forces that load.
            KeyValueStore(file_.string()).getInt("_IDIOMA", 0);
            __atomic_add_fetch(starts, 1, __ATOMIC_RELAXED);
        }
    }
    while (__atomic_load_n(starts, __ATOMIC_RELAXED) == 0) std::this_thread::yield();
    // Reached once the child has counted its first start, so the flushes below really overlap with
    // its work.
    KeyValueStore store(file_.string());
    int failed = 0;
    constexpr int kFlushes = 2000;
    for (int i = 1; i <= kFlushes; ++i) {
        store.setInt("count", i);
        if (!store.flush()) ++failed;
    }
    // Read before the kill, so it covers the starts made up to the last flush.
    const int during = __atomic_load_n(starts, __ATOMIC_RELAXED);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    munmap(starts, sizeof(int));
    EXPECT_GT(during, 10) << "the other process must have started while this one flushed";
    EXPECT_EQ(failed, 0) << "flushes lost of " << kFlushes
                         << ", first: " << (logs_.empty() ? "" : logs_.front());
    // Read by a new instance from the file: the last flush must be the one that stayed, not just
    // have reported success.
    EXPECT_EQ(KeyValueStore(file_.string()).getInt("count", 0), kFlushes);
}

TEST_F(StoreTest, WritesAppearInTheEventLog) {
    eng::EventRecorder recorder;
    KeyValueStore store(file_.string());
    store.getInt("_IDIOMA", 0);
    store.setInt("_IDIOMA", 1);
    ASSERT_TRUE(store.flush());
    // Two events for three kinds of call: getInt leaves none, and the set comes before the flush.
    ASSERT_EQ(recorder.events().size(), 2u);
    EXPECT_EQ(recorder.events()[0]["kind"], "store.set");
    EXPECT_EQ(recorder.events()[0]["key"], "_IDIOMA");
    EXPECT_EQ(recorder.events()[0]["value"], 1);
    EXPECT_EQ(recorder.events()[1]["kind"], "store.flush");
}

TEST(StoreDefaultPath, FollowsXdgDataHomeOnlyWhenAbsolute) {
    const auto saved = [](const char* name) -> std::optional<std::string> {
        // Copied into a string because a later setenv may invalidate what getenv returned. An
        // unset variable gives nullopt, which restore turns back into unset, not into an empty
        // value.
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    const auto oldXdg = saved("XDG_DATA_HOME");
    const auto oldHome = saved("HOME");
    setenv("HOME", "/home/reader", 1);
    KeyValueStore::setApplicationFolder("talvorinda");
    // An absolute XDG_DATA_HOME is used as it is: "/data" gives "/data/talvorinda/store.json". A
    // relative, empty or unset one falls back to .local/share under HOME.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {"/data", "/data/talvorinda/store.json"},
        {"relative/data", "/home/reader/.local/share/talvorinda/store.json"},
        {"", "/home/reader/.local/share/talvorinda/store.json"},
        {std::nullopt, "/home/reader/.local/share/talvorinda/store.json"},
    };
    for (const auto& [xdg, expected] : cases) {
        // Also serves to set each case: nullopt removes the variable, and "" leaves it set but
        // empty.
        restore("XDG_DATA_HOME", xdg);
        EXPECT_EQ(KeyValueStore::defaultPath(), expected) << xdg.value_or("(unset)");
    }
    restore("XDG_DATA_HOME", oldXdg);
    restore("HOME", oldHome);
}

// The file must always be absent, or a complete content: every key present with one generation.
constexpr int kKeys = 2000;

std::string keyName(int i) { return "key" + std::to_string(i); }

::testing::AssertionResult isWhole(const fs::path& file, std::optional<int>& generation) {
    // Cleared first, so that an absent file, which counts as whole, leaves the caller without a
    // generation.
    generation.reset();
    if (!fs::exists(file)) return ::testing::AssertionSuccess();
    // Parsing without exceptions gives a discarded value for a torn file; that is no object, so it
    // ends in the failure below.
    const json content = json::parse(readText(file), nullptr, false);
    if (!content.is_object() || content.size() != kKeys)
        return ::testing::AssertionFailure() << "torn file: " << readText(file).size() << " bytes";
    // The key count is already right here, so comparing every value with the first one shows
    // whether two writes were mixed.
    const json first = content[keyName(0)];
    for (int i = 0; i < kKeys; ++i)
        if (content[keyName(i)] != first)
            return ::testing::AssertionFailure() << "mixed generations at " << i;
    generation = first.get<int>();
    return ::testing::AssertionSuccess();
}

[[noreturn]] void flushForever(const std::string& file) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that died
    KeyValueStore store(file);
    // Goes on from what the file holds: no file starts at generation 1, and a file at 7 continues
    // with 8. That is how the parent can expect generations never to fall.
    for (int generation = store.getInt(keyName(0), 0) + 1;; ++generation) {
        // All keys get the same number before the flush, so a file with two different numbers
        // cannot come from one complete write.
        for (int i = 0; i < kKeys; ++i) store.setInt(keyName(i), generation);
        store.flush();
    }
}

TEST_F(StoreTest, WriterKilledAtRandomMomentsNeverLeavesATornFile) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Kill windows scale with how long one write takes here: sanitizer builds are many times
    // slower.
    const auto start = std::chrono::steady_clock::now();
    {
        // Writes as many keys as the real writer does, so the measured time fits. The file is
        // removed afterwards because round 0 starts from nothing.
        KeyValueStore probe(file_.string());
        for (int i = 0; i < kKeys; ++i) probe.setInt(keyName(i), 0);
        probe.flush();
    }
    fs::remove(file_);
    const auto writeMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
    // From 0 to four writes, but at least 4000 microseconds: a write of 500 gives 0 to 4000, one
    // of 3000 gives 0 to 12000. Each round draws two pauses, one before the read and one before
    // the kill.
    std::uniform_int_distribution<int> pauseMicros(
        0, std::max<int>(4000, static_cast<int>(4 * writeMicros)));
    int lastGeneration = 0;
    int completedRounds = 0;
    for (int round = 0; round < 150; ++round) {
        if (round % 10 == 0) {  // some rounds start from no file at all
            fs::remove(file_);
            // Without a file the writer begins again at 1, which would otherwise look like an
            // older content coming back.
            lastGeneration = 0;
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // flushForever does not return, so the child never runs on into the parent's loop.
        if (child == 0) flushForever(file_.string());

        std::optional<int> generation;
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicros(random)));
        // Checked while the writer is still running: a reader must see a whole file at that time
        // too, not only after the kill.
        EXPECT_TRUE(isWhole(file_, generation)) << "read while writing, round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicros(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A writer that crashed or exited by itself would make the round meaningless, so the end
        // must come from this very signal.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer died on its own";

        ASSERT_TRUE(isWhole(file_, generation)) << "after the kill, round " << round;
        if (generation) {
            // Equal is allowed: the kill may have come before the first new flush was finished,
            // which leaves the previous round's content.
            EXPECT_GE(*generation, lastGeneration) << "an older content came back";
            // Counts the rounds in which at least one flush got through.
            if (*generation > lastGeneration) ++completedRounds;
            lastGeneration = *generation;
        }
    }
    // Kills must also have landed after some flushes, or the test proves nothing.
    EXPECT_GT(completedRounds, 10);
    // Kills between creating a temporary and renaming it leave it behind; the next start tidies up.
    KeyValueStore(file_.string()).getInt(keyName(0), 0);
    // The file itself may be missing if no flush has finished since it was last removed; either
    // way no temporary may remain.
    EXPECT_EQ(entriesOf(dir_), (fs::exists(file_) ? std::vector<std::string>{"store.json"}
                                                  : std::vector<std::string>{}));
}

}  // namespace
