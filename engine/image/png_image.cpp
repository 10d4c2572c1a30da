/*
 * Reads PNG files into premultiplied pixels through libpng and writes them back with straight
 * alpha. Decoding is a state machine: advance() moves a Reading through its stages and keeps the
 * position there, so a call can stop between rows and the next one resumes. decodePng() drives
 * that machine in one call, and readPngHeader() shares its opening step, beginRead(). libpng
 * reports read errors by a long jump, so beginRead() and advance() each set a landing point, and
 * the message waits in the Reading. Writing uses libpng's simplified png_image calls instead.
 */
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/image/image.h"

namespace eng {

namespace {

// Pictures larger than this are refused as corrupt rather than risking a huge allocation.
constexpr int kMaxSide = 8192;

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct PngErrorState {
    char message[200] = "";
};

// Must not return: libpng expects its error handler to leave by a jump. The text is copied first,
// cut to 199 characters, and the jump lands in whichever setjmp was set last, in beginRead() or
// advance().
void onPngError(png_structp png, png_const_charp msg) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    // libpng's "Read Error" means the file ended before the picture did.
    if (std::strcmp(msg, "Read Error") == 0) msg = "the file is cut short";
    std::snprintf(state->message, sizeof state->message, "%s", msg);
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

// Leaves the file just past its 8 signature bytes, which beginRead() then has to tell libpng. A
// file shorter than that counts as corrupt, not missing.
ImageResult openPng(const std::string& file, File& out) {
    out.reset(std::fopen(file.c_str(), "rb"));
    if (!out) return {ImageError::Missing, "no such file"};
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, out.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return {ImageError::Corrupt, "not a PNG file"};
    return {};
}

}  // namespace

// What a decode under way holds between its advances: libpng's state and the open file.
struct PngDecode::Reading {
    File file;
    PngErrorState errors;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Pointers into image_.rgba, one per row, so that vector must not reallocate while they are in
    // use.
    std::vector<png_bytep> rows;
    // Premultiply is skipped for a picture decoded as RGB, and Pack runs only when RGB was asked
    // for and no transparent pixel turned up.
    enum class Stage { Start, Rows, Premultiply, Pack, End } stage = Stage::Start;
    // y is the next row of the current stage or pass and returns to 0 when another begins.
    png_uint_32 width = 0, height = 0, y = 0;
    int passes = 1, pass = 0;
    bool opaque = true;
    int budget = 0;  // rows of work left in this advance (a member: it lives across setjmp)
    // Runs before the members are destroyed, so the file and the error buffer that libpng points
    // to outlive its structures.
    ~Reading() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    const char* reason(const char* otherwise) const {
        return errors.message[0] ? errors.message : otherwise;
    }
};

namespace {

// Opens the file and reads up to its pixels: the size is known, nothing is decoded.
ImageResult beginRead(PngDecode::Reading& r, const std::string& file, ImageHeader& header) {
    ImageResult opened = openPng(file, r.file);
    if (opened.error != ImageError::None) return opened;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.errors, onPngError, onPngWarning);
    if (!r.png) return {ImageError::Corrupt, "out of memory"};
    r.info = png_create_info_struct(r.png);
    // Errors in the calls below come back here. The landing point dies with this function's frame,
    // which is why advance() sets another.
    if (!r.info || setjmp(png_jmpbuf(r.png)))
        return {ImageError::Corrupt, r.reason("bad PNG data")};
    png_init_io(r.png, r.file.get());
    png_set_sig_bytes(r.png, 8);
    png_read_info(r.png, r.info);
    r.width = png_get_image_width(r.png, r.info);
    r.height = png_get_image_height(r.png, r.info);
    // Compared while still unsigned, so a huge size cannot turn negative and pass. The caller's
    // header is written only after this check.
    if (r.width == 0 || r.height == 0 || r.width > static_cast<png_uint_32>(kMaxSide) ||
        r.height > static_cast<png_uint_32>(kMaxSide))
        return {ImageError::Corrupt, "unsupported picture size"};
    header = {static_cast<int>(r.width), static_cast<int>(r.height)};
    return {};
}

}  // namespace

PngDecode::PngDecode(std::string file, PixelLayout layout)
    : file_(std::move(file)), layout_(layout) {}

PngDecode::~PngDecode() = default;

bool PngDecode::finished() const { return finished_; }

// The text is copied into result_ before the Reading, whose buffer might hold it, is released.
// Half-decoded pixels are dropped, so takeImage() gives an empty image after a failure.
void PngDecode::fail(const char* reason) {
    result_ = {ImageError::Corrupt, reason};
    reading_.reset();
    image_ = Image{};
    finished_ = true;
}

// With 100 rows, no interlacing and the Rgba layout, there are 100 rows to read and 100 to
// premultiply: advance(50) returns true on its fourth call. Opening the file and the Start stage
// are not counted in the budget.
bool PngDecode::advance(int rows) {
    if (finished_) return true;
    if (!reading_) {
        reading_ = std::make_unique<Reading>();
        ImageHeader header;
        ImageResult opened = beginRead(*reading_, file_, header);
        if (opened.error != ImageError::None) {
            reading_.reset();
            result_ = opened;
            finished_ = true;
            return true;
        }
    }
    Reading& r = *reading_;
    r.budget = rows;
    // Set anew in each call, since the frame of the previous advance() is gone. A jump runs no
    // destructors, so keep objects that need one out of scope around the libpng calls below.
    if (setjmp(png_jmpbuf(r.png))) {
        const std::string reason = r.reason("bad PNG data");
        fail(reason.c_str());
        return true;
    }
    for (;;) {
        switch (r.stage) {
            case Reading::Stage::Start: {
                // Whatever the file's format, decode to 8-bit RGBA, or RGB when asked and it has
                // no alpha.
                const png_byte colorType = png_get_color_type(r.png, r.info);
                // A palette, grey or RGB file can carry transparency in a tRNS chunk without an
                // alpha colour type; png_set_expand turns it into a real alpha channel.
                const bool keepAlpha = layout_ == PixelLayout::Rgba ||
                                       (colorType & PNG_COLOR_MASK_ALPHA) ||
                                       png_get_valid(r.png, r.info, PNG_INFO_tRNS);
                const int channels = keepAlpha ? 4 : 3;
                png_set_expand(r.png);
                // Pixels for an sRGB screen: a file's own gamma (gAMA) is applied, as viewers do.
                // Files without one, or with sRGB's usual 1/2.2, are left exactly as stored.
                png_set_alpha_mode(r.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
                png_set_strip_16(r.png);
                png_set_gray_to_rgb(r.png);
                if (keepAlpha) png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);
                // Gives 7 passes for an interlaced file, otherwise 1. Like the other
                // transformations it must be requested before png_read_update_info, which fixes
                // the row size checked next.
                r.passes = png_set_interlace_handling(r.png);
                png_read_update_info(r.png, r.info);
                // Rows are written straight into the buffer sized below, so a longer row would run
                // past its end.
                if (png_get_rowbytes(r.png, r.info) != r.width * channels) {
                    fail("unexpected pixel layout");
                    return true;
                }
                image_.width = static_cast<int>(r.width);
                image_.height = static_cast<int>(r.height);
                image_.channels = channels;
                image_.rgba.assign(static_cast<size_t>(r.width) * r.height * channels, 0);
                r.rows.resize(r.height);
                for (png_uint_32 y = 0; y < r.height; ++y)
                    r.rows[y] = image_.rgba.data() + static_cast<size_t>(y) * r.width * channels;
                r.stage = Reading::Stage::Rows;
                break;
            }
            case Reading::Stage::Rows:
                // Tested before the work, so stage, pass and row still name the next thing to do
                // when the call stops here.
                if (r.budget-- <= 0) return false;
                // An interlaced picture's later passes fill in the rows the earlier ones began.
                png_read_row(r.png, r.rows[r.y], nullptr);
                if (++r.y < r.height) break;
                r.y = 0;
                if (++r.pass < r.passes) break;
                r.stage = image_.channels == 4 ? Reading::Stage::Premultiply : Reading::Stage::End;
                break;
            case Reading::Stage::Premultiply: {
                if (r.budget-- <= 0) return false;
                std::uint8_t* p = r.rows[r.y];
                for (png_uint_32 x = 0; x < r.width; ++x, p += 4) {
                    const unsigned a = p[3];
                    if (a == 255) continue;
                    r.opaque = false;
                    // Rounded to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
                    // Alpha 0 turns any colour into 0.
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<std::uint8_t>((p[c] * a + 127) / 255);
                }
                if (++r.y < r.height) break;
                r.y = 0;
                // Not one transparent pixel: kept as RGB, a quarter less memory.
                r.stage = r.opaque && layout_ == PixelLayout::RgbWhenOpaque ? Reading::Stage::Pack
                                                                            : Reading::Stage::End;
                break;
            }
            case Reading::Stage::Pack: {
                if (r.budget-- <= 0) return false;
                // In place, front to back: each row moves to no later than where it was.
                const std::uint8_t* from = r.rows[r.y];
                // For a width of 10, row 1 moves from byte 40 to byte 30, so no unread pixel is
                // overwritten.
                std::uint8_t* to = image_.rgba.data() + static_cast<size_t>(r.y) * r.width * 3;
                for (png_uint_32 x = 0; x < r.width; ++x, from += 4, to += 3) {
                    to[0] = from[0];
                    to[1] = from[1];
                    to[2] = from[2];
                }
                if (++r.y < r.height) break;
                image_.rgba.resize(static_cast<size_t>(r.width) * r.height * 3);
                // This may move the buffer, after which r.rows must not be used; the End stage
                // doesn't need it.
                image_.rgba.shrink_to_fit();
                image_.channels = 3;
                r.stage = Reading::Stage::End;
                break;
            }
            case Reading::Stage::End:
                // Reads the chunks after the pixels. An error here still fails the whole decode,
                // although every row has arrived.
                png_read_end(r.png, nullptr);
                reading_.reset();
                finished_ = true;
                return true;
        }
    }
}

ImageResult readPngHeader(const std::string& file, ImageHeader& header) {
    PngDecode::Reading reading;
    return beginRead(reading, file, header);
}

ImageResult decodePng(const std::string& file, Image& image, PixelLayout layout) {
    PngDecode decode(file, layout);
    // One call is enough: at most 8192 rows in 7 passes, then premultiplied and packed, make 73728
    // rows of work. On failure the caller's image stays untouched.
    decode.advance(std::numeric_limits<int>::max());
    if (decode.result().error == ImageError::None) image = decode.takeImage();
    return decode.result();
}

Image withAlpha(const Image& image) {
    if (image.channels == 4) return image;
    // channels is left out and keeps its default of 4.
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
        // Alpha 0 would divide by zero and alpha 255 changes nothing. Otherwise 100 at alpha 128
        // becomes (25500 + 64) / 128 = 199, so a colour that began as 200 can come back one lower.
        // The cap at 255 matters only for a colour above its alpha.
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c)
            straight[i + c] =
                static_cast<std::uint8_t>(std::min(255u, (straight[i + c] * 255 + a / 2) / a));
    }
    return straight;
}

png_image rgbaImage(const Image& picture) {
    png_image out;
    // libpng requires the structure to be zeroed, with its version set, before a write call.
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
    // The row stride of 0 tells libpng that rows are tightly packed, as straightRgba() returns
    // them.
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
    // Size 64 gives 8-pixel cells. Below 8 the division gives 0, and the minimum of 1 keeps the
    // loop from dividing by zero.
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
