/*
 * Turns the text of the video options into checked values in a VideoOptions, one option per call,
 * and reports a refusal as false plus a message in `error`. Checks that span several options wait
 * for checkVideoOptions, which recordVideo calls before it makes any file. The size is mended
 * rather than refused: evenSize changes the caller's numbers in place.
 */
#include "hosts/desktop/video/video_options.h"

#include <charconv>

#include "app/screen_registry.h"

namespace talvorinda::video {

namespace {

bool wholeNumber(const std::string& text, int& value) {
    // Empty text, a leading space or a number too big for int sets err; "12x" parses as 12 but
    // stops short of the end. "-3" passes here and falls to the caller's range check.
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    return err == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Keep these names in step with the branches of setVideoOption, which calls any other name
// unknown.
bool takesVideoValue(const std::string& option) {
    return option == "--video" || option == "--fps" || option == "--lang" || option == "--from" ||
           option == "--to";
}

bool setVideoOption(VideoOptions& options, const std::string& option, const std::string& value,
                    std::string& error) {
    if (option == "--video") {
        if (value.empty()) {
            error = "--video needs a file name";
            return false;
        }
        options.output = value;
        return true;
    }
    if (option == "--fps") {
        if (value != "30" && value != "60") {
            error = "--fps takes 30 or 60 (not '" + value + "')";
            return false;
        }
        options.fps = value == "30" ? 30 : 60;
        return true;
    }
    if (option == "--lang") {
        if (value != "en" && value != "es") {
            error = "--lang takes en or es (not '" + value + "')";
            return false;
        }
        options.language = value == "es" ? 1 : 0;
        return true;
    }
    if (option == "--from" || option == "--to") {
        // Parsed into a local, so a refused value leaves the earlier page in place.
        int page = 0;
        if (!wholeNumber(value, page) || page < kFirstPage || page > kLastPage) {
            error = option + " takes a page from " + std::to_string(kFirstPage) + " to " +
                    std::to_string(kLastPage) + " (not '" + value + "')";
            return false;
        }
        (option == "--from" ? options.from : options.to) = page;
        return true;
    }
    error = "unknown option " + option;
    return false;
}

bool checkVideoOptions(const VideoOptions& options, bool scripted, std::string& error) {
    // The reading goes on by turning, so "never turn" would record the first page for ever.
    if (!scripted && !(options.readingTurn() > 0)) {
        // The negated comparison also catches NaN, which `<= 0` would let through.
        error = "--auto-turn 0 never turns a page; a video needs seconds above 0";
        return false;
    }
    // Equal pages pass: a video of one page.
    if (options.from > options.to) {
        error = "--from " + std::to_string(options.from) + " comes after --to " +
                std::to_string(options.to);
        return false;
    }
    return true;
}

std::string evenSize(int& width, int& height) {
    if (width % 2 == 0 && height % 2 == 0) return "";
    // Taken before the rounding, for the note: 1279x800 is asked, 1280x800 is recorded.
    std::string asked = std::to_string(width) + "x" + std::to_string(height);
    width += width % 2;
    height += height % 2;
    return "the video's size must be even (yuv420p); recording at " + std::to_string(width) + "x" +
           std::to_string(height) + " instead of " + asked;
}

}  // namespace talvorinda::video
