#include "hosts/desktop/player/screenshot.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/image/image.h"
#include "engine/render/read_back.h"
#include "hosts/desktop/output_file.h"

namespace talvorinda::player {

namespace {

// A name in the current folder that no earlier screenshot has: the time to the second, and a
// number after it for a second shot within the same second. Whole, so the line that names it tells
// the reader where to look.
std::string freshScreenshotName() {
    char stamp[64];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "talvorinda-%Y%m%d-%H%M%S", std::localtime(&now));
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    std::filesystem::path name = folder / (std::string(stamp) + ".png");
    for (int n = 2; std::filesystem::exists(name, error); ++n)
        name = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    return name.string();
}

}  // namespace

void saveScreenshot(const eng::Letterbox& book) {
    const std::string name = freshScreenshotName();
    eng::Image image = eng::readFramebuffer(0, book.x, book.y, book.width, book.height);
    if (std::string problem; writePngFile(name, image, problem))
        std::printf("screenshot: %s\n", name.c_str());
    else
        std::fprintf(stderr, "talvorinda: screenshot: %s\n", problem.c_str());
    std::fflush(stdout);
}

}  // namespace talvorinda::player
