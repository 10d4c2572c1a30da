#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/image/image.h"

namespace eng {

namespace {

// Pictures larger than this are refused as corrupt rather than risking a huge allocation.
constexpr int kMaxSide = 8192;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct PngErrorState {
    char message[200] = "";
};

void onPngError(png_structp png, png_const_charp msg) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    // libpng's "Read Error" means the file ended before the picture did.
    if (std::strcmp(msg, "Read Error") == 0) msg = "the file is cut short";
    std::snprintf(state->message, sizeof state->message, "%s", msg);
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

// Premultiplies an RGBA picture; with `dropAlpha`, keeps it as RGB when not one pixel is
// transparent.
void premultiply(Image& image, bool dropAlpha) {
    bool opaque = true;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        unsigned a = image.rgba[i + 3];
        if (a == 255) continue;
        opaque = false;
        for (int c = 0; c < 3; ++c)
            image.rgba[i + c] = static_cast<std::uint8_t>((image.rgba[i + c] * a + 127) / 255);
    }
    if (!opaque || !dropAlpha) return;
    size_t out = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[out++] = image.rgba[i];
        image.rgba[out++] = image.rgba[i + 1];
        image.rgba[out++] = image.rgba[i + 2];
    }
    image.rgba.resize(out);
    image.rgba.shrink_to_fit();
    image.channels = 3;
}

ImageResult openPng(const std::string& file, File& out) {
    out.reset(std::fopen(file.c_str(), "rb"));
    if (!out) return {ImageError::Missing, "no such file"};
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, out.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return {ImageError::Corrupt, "not a PNG file"};
    return {};
}

// Reads the whole file into `image` (decode = true) or only its header (decode = false).
ImageResult readPng(const std::string& file, bool decode, PixelLayout layout, ImageHeader& header,
                    Image* image) {
    File f;
    ImageResult opened = openPng(file, f);
    if (opened.error != ImageError::None) return opened;

    PngErrorState errors;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning);
    if (!png) return {ImageError::Corrupt, "out of memory"};
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return {ImageError::Corrupt, errors.message[0] ? errors.message : "bad PNG data"};
    }
    png_init_io(png, f.get());
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {ImageError::Corrupt, "unsupported picture size"};
    }
    header = {static_cast<int>(w), static_cast<int>(h)};
    if (decode) {
        // Whatever the file's format, decode to 8-bit RGBA, or RGB when asked and it has no alpha.
        const png_byte colorType = png_get_color_type(png, info);
        const bool keepAlpha = layout == PixelLayout::Rgba || (colorType & PNG_COLOR_MASK_ALPHA) ||
                               png_get_valid(png, info, PNG_INFO_tRNS);
        const int channels = keepAlpha ? 4 : 3;
        png_set_expand(png);
        // Pixels for an sRGB screen: a file's own gamma (gAMA) is applied, as viewers do. Files
        // without one, or with sRGB's usual 1/2.2, are left exactly as stored.
        png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        if (keepAlpha) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != w * channels) {
            png_destroy_read_struct(&png, &info, nullptr);
            return {ImageError::Corrupt, "unexpected pixel layout"};
        }
        image->width = header.width;
        image->height = header.height;
        image->channels = channels;
        image->rgba.assign(static_cast<size_t>(w) * h * channels, 0);
        rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = image->rgba.data() + static_cast<size_t>(y) * w * channels;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        if (keepAlpha) premultiply(*image, layout == PixelLayout::RgbWhenOpaque);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
}

}  // namespace

ImageResult readPngHeader(const std::string& file, ImageHeader& header) {
    return readPng(file, false, PixelLayout::Rgba, header, nullptr);
}

ImageResult decodePng(const std::string& file, Image& image, PixelLayout layout) {
    ImageHeader header;
    Image decoded;
    ImageResult result = readPng(file, true, layout, header, &decoded);
    if (result.error == ImageError::None) image = std::move(decoded);
    return result;
}

Image withAlpha(const Image& image) {
    if (image.channels == 4) return image;
    Image out{image.width, image.height,
              std::vector<std::uint8_t>(static_cast<size_t>(image.width) * image.height * 4)};
    for (size_t i = 0, o = 0; i + 2 < image.rgba.size(); i += 3, o += 4) {
        std::copy_n(&image.rgba[i], 3, &out.rgba[o]);
        out.rgba[o + 3] = 255;
    }
    return out;
}

namespace {

// libpng writes straight alpha; the engine keeps premultiplied pixels.
std::vector<std::uint8_t> straightRgba(const Image& picture) {
    std::vector<std::uint8_t> straight = withAlpha(picture).rgba;
    for (size_t i = 0; i < straight.size(); i += 4) {
        unsigned a = straight[i + 3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c)
            straight[i + c] =
                static_cast<std::uint8_t>(std::min(255u, (straight[i + c] * 255 + a / 2) / a));
    }
    return straight;
}

png_image rgbaImage(const Image& picture) {
    png_image out;
    std::memset(&out, 0, sizeof out);
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(picture.width);
    out.height = static_cast<png_uint_32>(picture.height);
    out.format = PNG_FORMAT_RGBA;
    return out;
}

}  // namespace

bool writePng(const std::string& file, const Image& picture) {
    if (picture.width <= 0 || picture.height <= 0) return false;
    const std::vector<std::uint8_t> straight = straightRgba(picture);
    png_image out = rgbaImage(picture);
    return png_image_write_to_file(&out, file.c_str(), 0, straight.data(), 0, nullptr) != 0;
}

bool writePng(std::FILE* file, const Image& picture) {
    if (picture.width <= 0 || picture.height <= 0) return false;
    const std::vector<std::uint8_t> straight = straightRgba(picture);
    png_image out = rgbaImage(picture);
    return png_image_write_to_stdio(&out, file, 0, straight.data(), 0, nullptr) != 0;
}

Image checkeredPlaceholder(int size) {
    Image img;
    img.width = img.height = size;
    img.rgba.resize(static_cast<size_t>(size) * size * 4);
    int cell = std::max(1, size / 8);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool dark = ((x / cell) + (y / cell)) % 2 == 0;
            std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = dark ? 200 : 255;
            p[1] = dark ? 0 : 255;
            p[2] = dark ? 200 : 255;
            p[3] = 255;
        }
    return img;
}

}  // namespace eng
