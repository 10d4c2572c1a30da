// The runner's script language on its own: numbers refused by range before any conversion (under
// the sanitizers a float-to-int overflow is a failure), quoted words, and error messages that stay
// readable whatever bytes a script holds.
#include "hosts/desktop/script/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/desktop/window_size.h"

using talvorinda::runner::Command;
using talvorinda::runner::parseScript;
using talvorinda::runner::ScriptError;

namespace {

// Gives the refusal's message, or an empty string when the script parses. An exception of another
// type is not caught and fails the test.
std::string errorOf(const std::string& script) {
    try {
        parseScript(script);
    } catch (const ScriptError& e) {
        return e.what();
    }
    return "";
}

TEST(ScriptNumbers, OutOfRangeOrNonNumbersAreRefusedNamingTheArgument) {
    // Each script is paired with words its message must contain, not the whole message. 2147483648
    // is one past the largest 32-bit int. 1e39 fits a double but not a float, so it is refused by
    // range, while 1e999 is too large even for a double and counts as no number.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"frames 1e10", "'1e10' must be a whole number from 0 to 2160000"},
        {"frames 2147483648", "'2147483648' must be a whole number"},
        {"frames -1", "must be a whole number"},
        {"frames 1.5", "must be a whole number"},
        {"frames nan", "must be a whole number"},
        {"open 1e20", "'1e20' must be a whole number from 0 to 28"},
        {"open -1e300", "must be a whole number"},
        {"down 1e10 5 5", "'1e10' must be a whole number from 0 to 1000"},
        {"up 1 5 1e39", "'1e39' must be from -1000000 to 1000000"},
        {"surface 1e12 1e12", "'1e12' must be a whole number from 1 to 8192"},
        {"surface 100 0", "'0' must be a whole number from 1 to 8192"},
        {"surface 8193 10", "'8193' must be a whole number from 1 to 8192"},
        {"tap 1e39 1", "'1e39' must be from -1000000 to 1000000"},
        {"tap 5 -1e39", "'-1e39' must be from"},
        {"tap inf 1", "'inf' is not a number"},
        {"tap 1e999 1", "'1e999' is not a number"},
        {"tap 0x10 1", "is not a number"},
        {"wait 1e300", "'1e300' must be from 0 to 36000"},
        {"wait -0.5", "must be from 0 to 36000"},
    };
    for (const auto& [script, words] : refused) {
        const std::string error = errorOf(script);
        EXPECT_NE(error.find("line 1"), std::string::npos) << script << ": " << error;
        EXPECT_NE(error.find(words), std::string::npos) << script << ": " << error;
    }
    // The limits themselves are accepted. Wholeness goes by value, not spelling, so 3.0 will do
    // for a frame count, and 1e-300, too small for a float, is still a valid coordinate.
    for (const char* accepted : {"tap 1000000 -1000000", "frames 2160000", "wait 36000", "open 28",
                                 "surface 8192 1", "down 1000 -0.5 1e-300", "frames 3.0"})
        EXPECT_EQ(errorOf(accepted), "") << accepted;
}

TEST(ScriptWords, QuotesHoldBlanksSeparatorsAndCommentSigns) {
    const std::vector<Command> commands = parseScript(
        "shot \"my folder/a.png\"\n"
        "dump \"a;b #c.json\" ; frames 1   # a \"quote\" in a comment\n"
        "shot \"say \\\"hi\\\" \\\\ \\n\"\n"
        "shot pre\"fix\"ed\n"
        "shot \"\"\n");
    // Fatal, because the checks below index up to commands[5].
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[0].args, std::vector<std::string>{"my folder/a.png"});
    EXPECT_EQ(commands[1].args, std::vector<std::string>{"a;b #c.json"});
    EXPECT_EQ(commands[2].name, "frames");
    // A command after a semicolon keeps the number of the line it stands on.
    EXPECT_EQ(commands[2].line, 2);
    // Inside quotes a backslash escapes a quote or another backslash; before the n it stays,
    // leaving two characters and no line break.
    EXPECT_EQ(commands[3].args, std::vector<std::string>{"say \"hi\" \\ \\n"});
    EXPECT_EQ(commands[4].args, std::vector<std::string>{"prefixed"});
    // Empty quotes count as one empty argument, not as none.
    EXPECT_EQ(commands[5].args, std::vector<std::string>{""});

    EXPECT_NE(errorOf("frames 1\nshot \"never closed\n").find("line 2: a quote is not closed"),
              std::string::npos);
    // The blank after the closing quote ends the word, so this is two arguments.
    EXPECT_NE(errorOf("shot \"two\" words").find("'shot' takes 1"), std::string::npos);
}

TEST(ScriptWords, ErrorsShowOtherBytesEscapedAndLongWordsCut) {
    // The length is given because the eighth byte is zero; built from the bare literal, the string
    // would end there after seven bytes.
    const std::string elfHeader("\177ELF\2\1\1\0\377\376", 10);
    const std::string error = errorOf(elfHeader + std::string(500, 'A'));
    EXPECT_NE(error.find("unknown command '\\x7fELF\\x02\\x01\\x01\\x00\\xff\\xfeAAAA"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("...'"), std::string::npos) << error;
    // The word has 510 bytes, so a message this short shows that it was cut.
    EXPECT_LT(error.size(), 200u) << error;
    // Holds whether char is signed or not: a byte from 0x80 up is either negative and fails the
    // first test, or large and fails the second. Line breaks are ruled out too.
    for (char c : error)
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "raw byte " << int(static_cast<unsigned char>(c));
}

TEST(WindowSize, OnlyWholeSidesFrom1To8192) {
    struct Case {
        const char* text;
        bool ok;
        int width, height;
    };
    // Refused rows leave the sides out; they are zero then and not compared.
    const std::vector<Case> cases = {
        {"1280x800", true, 1280, 800},
        {"1x8192", true, 1, 8192},
        {"8192x8192", true, 8192, 8192},
        {"8193x10", false},
        {"10x10000", false},
        {"0x10", false},
        {"-5x10", false},
        {"+5x10", false},
        {" 5x10", false},
        {"5x 10", false},
        {"5x10 ", false},
        {"5 x10", false},
        {"99999999999x5", false},
        {"5x99999999999", false},
        {"1e3x5", false},
        {"5.0x5", false},
        {"x5", false},
        {"5x", false},
        {"5x5x5", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // No accepted side is -1, so a write on failure shows. In 5x99999999999 the width alone is
        // valid, yet it must not be stored before the height is refused.
        int width = -1, height = -1;
        EXPECT_EQ(talvorinda::parseWindowSize(c.text, width, height), c.ok) << "'" << c.text << "'";
        if (c.ok)
            EXPECT_EQ(std::make_pair(width, height), std::make_pair(c.width, c.height)) << c.text;
        else
            EXPECT_EQ(std::make_pair(width, height), std::make_pair(-1, -1))
                << "untouched on failure: " << c.text;
    }
}

TEST(SessionEvents, WithoutKeepEventsListenersGetEveryEventAndTheSessionHoldsNone) {
    int streamed = 0;
    // Subscribed before the session exists, so events sent while it is being built would be
    // counted too. The listener refers to the local counter and must be removed before the counter
    // goes out of scope.
    const int id = eng::EventLog::instance().subscribe([&](const nlohmann::json&) { ++streamed; });
    {
        // The inner block destroys the session while the listener is still subscribed.
        talvorinda::runner::SessionOptions options;
        options.storeFile = testing::TempDir() + "/script_test_store.json";
        options.keepEvents = false;
        talvorinda::runner::Session session(options);
        for (int screen = 0; screen <= 3; ++screen) ASSERT_TRUE(session.open(screen));
        session.frames(30);
        // More events than the four screens opened, so the empty lists below can't come from a
        // session in which nothing happened.
        EXPECT_GT(streamed, 4);
        EXPECT_TRUE(session.events().empty());
        EXPECT_TRUE(session.eventsOf("scene.replace").empty());
        // Clearing must also work when no events are held.
        session.clearEvents();
    }
    eng::EventLog::instance().unsubscribe(id);
}

}  // namespace
