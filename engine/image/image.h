// A decoded picture in memory: RGBA8 with premultiplied alpha, top row first, or RGB8 for a
// picture without a single transparent pixel (a quarter less memory, the same on screen).
// PNG files are read through libpng; the header alone gives a picture's size without decoding it.
// Decoding is safe on any thread (every call has its own read structures); writing is too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × channels, premultiplied
    int channels = 4;                // 4: RGBA; 3: RGB, every pixel opaque

    std::size_t bytes() const { return rgba.size(); }
};

// What went wrong when a file could not be read: absent, or present but not a usable PNG.
enum class ImageError { None, Missing, Corrupt };

struct ImageHeader {
    int width = 0;
    int height = 0;
};

struct ImageResult {
    ImageError error = ImageError::None;
    std::string reason;  // for the log line and the event, when error != None
};

ImageResult readPngHeader(const std::string& file, ImageHeader& header);
// RGBA always, or RGB (channels 3) for a picture that holds no transparent pixel: what textures
// keep, so an opaque background takes a quarter less memory.
enum class PixelLayout { Rgba, RgbWhenOpaque };
ImageResult decodePng(const std::string& file, Image& image,
                      PixelLayout layout = PixelLayout::Rgba);
// The same decode a few rows at a time, for a thread that must not stop for a whole picture (a
// browser's only thread): each advance() does at most `rows` rows of work (a row read, or one
// premultiplied or packed), and the pixels in the end are decodePng's. The file stays open
// between advances.
class PngDecode {
  public:
    PngDecode(std::string file, PixelLayout layout);
    ~PngDecode();
    PngDecode(const PngDecode&) = delete;
    PngDecode& operator=(const PngDecode&) = delete;

    // True once finished: result() says how, and takeImage() has the pixels when it went well.
    bool advance(int rows);
    bool finished() const;
    const ImageResult& result() const { return result_; }
    Image takeImage() { return std::move(image_); }

    struct Reading;  // libpng's state between advances

  private:
    void fail(const char* reason);
    std::string file_;
    PixelLayout layout_;
    std::unique_ptr<Reading> reading_;
    ImageResult result_;
    Image image_;
    bool finished_ = false;
};

// The same pixels with four channels (alpha 255 added to an RGB picture).
Image withAlpha(const Image& image);
// Writes a straight-alpha PNG from a premultiplied image (screenshots, contact sheets). The stream
// form leaves flushing and closing, and their checks, to the caller.
bool writePng(const std::string& file, const Image& image);
bool writePng(std::FILE* file, const Image& image);

// A small checkered square that stands in for pictures that cannot be read.
Image checkeredPlaceholder(int size = 64);

}  // namespace eng
