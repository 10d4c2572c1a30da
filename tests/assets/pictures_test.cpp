// Every picture the book's code names exists, decodes and has an SVG source in art/; every picture
// in assets/ is named by the code, so nothing is shipped that no page shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "engine/image/image.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = TALVORINDA_SOURCE_DIR;

// Picture paths written as string literals in the book's sources (app/ and screens/).
std::set<std::string> picturesNamedByTheCode() {
    const std::regex literal(R"re("([A-Za-z0-9_/.-]+\.png)")re");
    std::set<std::string> named;
    for (const char* folder : {"app", "screens"})
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it)
                named.insert((*it)[1]);
        }
    return named;
}

std::set<std::string> picturesInAssets() {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "assets"))
        if (entry.is_regular_file() && entry.path().extension() == ".png")
            found.insert(fs::relative(entry.path(), kSource / "assets").generic_string());
    return found;
}

TEST(Pictures, EveryNamedPictureExistsDecodesAndHasASource) {
    const std::set<std::string> named = picturesNamedByTheCode();
    ASSERT_GT(named.size(), 40u) << "the scan found too few names to be reading the book";
    for (const std::string& path : named) {
        SCOPED_TRACE(path);
        eng::Image image;
        eng::ImageResult result = eng::decodePng((kSource / "assets" / path).string(), image);
        EXPECT_EQ(result.error, eng::ImageError::None) << result.reason;
        EXPECT_GT(image.width, 0);
        fs::path svg = kSource / "art" / fs::path(path).replace_extension(".svg");
        EXPECT_TRUE(fs::exists(svg)) << "no source " << svg;
    }
}

TEST(Pictures, NoPictureIsUnused) {
    const std::set<std::string> named = picturesNamedByTheCode();
    for (const std::string& path : picturesInAssets())
        EXPECT_TRUE(named.count(path)) << path << " is never shown";
}

}  // namespace
