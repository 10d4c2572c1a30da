/*
 * Scales pictures down and lays them out as a numbered grid on one light grey image. contactSheet
 * takes one thumbnail shape for all entries, works out the sheet's size from it, then paints cell
 * by cell through fill, thumbnail and drawNumber. Images are tightly packed rows of four-byte
 * pixels, so a pixel is found at (y * width + x) * 4. The entries' pictures are only read.
 */
#include "hosts/desktop/render/contact_sheet.h"

#include <algorithm>
#include <string>

namespace talvorinda::runner {

namespace {

// Digits as 3 × 5 pixel glyphs, one row a string: page numbers need nothing from the assets.
const char* const kDigits[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", "###", "#..", "###"}, {"###", "..#", "###", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#"},
    {"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"},
};

constexpr int kPixel = 4;  // size of one glyph pixel on the sheet
constexpr int kPad = 16;
// Five glyph rows of 4 pixels make 20; the other 12 leave 6 above the digits, the + 6 where they
// are drawn, and 6 below.
constexpr int kLabelHeight = 5 * kPixel + 12;

void fill(eng::Image& image, int x0, int y0, int w, int h, std::uint8_t grey) {
    for (int y = std::max(0, y0); y < std::min(image.height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x0 + w); ++x) {
            std::uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
        }
}

void drawNumber(eng::Image& image, int number, int centreX, int top) {
    std::string text = (number < 10 ? "0" : "") + std::to_string(number);
    // A digit advances 4 glyph pixels, 3 drawn and 1 gap, and the last gap is dropped so the
    // number centres: 07 is 2 * 16 - 4 = 28 pixels wide and starts 14 left of centreX.
    int width = static_cast<int>(text.size()) * 4 * kPixel - kPixel;
    int x = centreX - width / 2;
    for (char c : text) {
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (kDigits[c - '0'][row][col] == '#')
                    fill(image, x + col * kPixel, top + row * kPixel, kPixel, kPixel, 40);
        x += 4 * kPixel;
    }
}

}  // namespace

eng::Image thumbnail(const eng::Image& picture, int width, int height) {
    eng::Image out;
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    if (picture.width <= 0 || picture.height <= 0) return out;
    for (int y = 0; y < height; ++y) {
        // Each output row averages the source rows from sy0 up to but not including sy1: 10 rows
        // into 4 give 0-1, 2-4, 5-6 and 7-9. The max keeps at least one row when the output is the
        // taller, so n below is never zero.
        int sy0 = y * picture.height / height,
            sy1 = std::max(sy0 + 1, (y + 1) * picture.height / height);
        for (int x = 0; x < width; ++x) {
            int sx0 = x * picture.width / width,
                sx1 = std::max(sx0 + 1, (x + 1) * picture.width / width);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] +=
                            picture.rgba[(static_cast<size_t>(sy) * picture.width + sx) * 4 + c];
            unsigned n = static_cast<unsigned>((sy1 - sy0) * (sx1 - sx0));
            for (int c = 0; c < 4; ++c)
                out.rgba[(static_cast<size_t>(y) * width + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

std::pair<int, int> thumbnailSize(int width, int height, int box) {
    if (width <= 0 || height <= 0) return {box, box};
    // The longer side takes the whole box: 1280 x 800 in 256 gives 256 x 160. 1LL keeps the
    // product from overflowing int, and the max gives a very thin picture one pixel: 10000 x 10
    // would otherwise be 0 high.
    if (width >= height) return {box, std::max(1, static_cast<int>(1LL * box * height / width))};
    return {std::max(1, static_cast<int>(1LL * box * width / height)), box};
}

eng::Image contactSheet(const std::vector<ContactEntry>& entries, int columns, int box) {
    // Every thumbnail has the shape of the first picture that rendered.
    int shapeW = 4, shapeH = 3;
    for (const ContactEntry& e : entries)
        if (e.picture && e.picture->width > 0) {
            shapeW = e.picture->width;
            shapeH = e.picture->height;
            break;
        }
    const auto [tw, th] = thumbnailSize(shapeW, shapeH, box);
    const int count = static_cast<int>(entries.size());
    // A short list gets a narrow sheet, and rows round up: 13 entries in 6 columns make 18 / 6 =
    // 3. An empty list still makes one blank cell.
    const int cols = std::max(1, std::min(columns, count)),
              rows = std::max(1, (count + cols - 1) / cols);
    eng::Image sheet;
    sheet.width = kPad + cols * (tw + kPad);
    sheet.height = kPad + rows * (th + kLabelHeight + kPad);
    sheet.rgba.resize(static_cast<size_t>(sheet.width) * sheet.height * 4);
    fill(sheet, 0, 0, sheet.width, sheet.height, 236);
    for (int i = 0; i < count; ++i) {
        int x = kPad + (i % cols) * (tw + kPad), y = kPad + (i / cols) * (th + kLabelHeight + kPad);
        // Painted first and one pixel larger on each side, so a thin frame stays visible around
        // whatever covers it.
        fill(sheet, x - 1, y - 1, tw + 2, th + 2, 160);
        if (entries[i].picture) {
            eng::Image small = thumbnail(*entries[i].picture, tw, th);
            for (int row = 0; row < th; ++row)
                std::copy_n(&small.rgba[static_cast<size_t>(row) * tw * 4],
                            static_cast<size_t>(tw) * 4,
                            &sheet.rgba[(static_cast<size_t>(y + row) * sheet.width + x) * 4]);
        } else {
            fill(sheet, x, y, tw, th, 200);
        }
        drawNumber(sheet, entries[i].number, x + tw / 2, y + th + 6);
    }
    return sheet;
}

}  // namespace talvorinda::runner
