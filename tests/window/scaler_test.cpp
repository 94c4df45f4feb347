// The window's sharp scaler: exact whole-number enlargements, every screen
// row equally thick after the linear step, and redraws of changed rows only
// that leave the same picture as a full draw.
#include <gtest/gtest.h>

#include <random>

#include "host/scaler.h"

namespace {

using Picture = std::vector<uint8_t>;

// Draws small pictures of colour numbers through the scaler into 32-bit buffers and compares the
// result with plain arithmetic or with a full draw by a new scaler. The grey table puts the colour
// number in every colour byte, so the low byte of an output pixel reads back as the number drawn.
// A scaler remembers what it drew last, so the tests of partial redraws first draw everything,
// then reuse both that scaler and its output buffer. Reference pictures come from a separate
// scaler with no such memory.
std::array<uint32_t, 256> grey_colours() {
    std::array<uint32_t, 256> c{};
    for (uint32_t i = 0; i < 256; ++i) c[i] = i << 16 | i << 8 | i;
    return c;
}

std::vector<uint32_t> render(vpc::SharpScaler& scaler, const Picture& pic, int w, int h, int aw, int ah,
                             bool full = true, std::vector<uint32_t>* into = nullptr) {
    // The filler is no grey, so a pixel the scaler fails to write shows up in a comparison. With a
    // buffer passed in, this one goes unused and the earlier picture stays underneath.
    std::vector<uint32_t> local(static_cast<size_t>(aw) * ah, 0xDEADBEEF);
    std::vector<uint32_t>& out = into ? *into : local;
    scaler.draw(pic.data(), w, h, grey_colours(), out.data(), static_cast<size_t>(aw) * 4, aw, ah, full);
    return out;
}

Picture noise(int w, int h, unsigned seed) {
    std::mt19937 gen(seed);
    Picture p(static_cast<size_t>(w) * h);
    for (auto& v : p) v = static_cast<uint8_t>(gen());
    return p;
}

}  // namespace

TEST(SharpScaler, WholeMultiplesAreExactCopies) {
    // The third case enlarges by different whole factors, 2 across and 3 down.
    for (const auto& [w, h, aw, ah] : std::vector<std::array<int, 4>>{{320, 200, 640, 400}, {320, 200, 320, 200},
                                                                      {640, 400, 1280, 1200}}) {
        vpc::SharpScaler scaler;
        const Picture pic = noise(w, h, 1);
        const auto out = render(scaler, pic, w, h, aw, ah);
        for (int y = 0; y < ah; ++y) {
            for (int x = 0; x < aw; ++x) {
                // Integer division finds the source pixel: at 400 to 1200 rows, output rows 3 to 5
                // all give source row 1.
                const uint8_t v = pic[static_cast<size_t>(y * h / ah) * w + x * w / aw];
                ASSERT_EQ(out[static_cast<size_t>(y) * aw + x] & 0xFF, v) << w << "->" << aw << " " << x << "," << y;
            }
        }
    }
}

TEST(SharpScaler, EveryScreenRowComesOutEquallyThick) {
    // One white row on black at a time: its light, summed over the output
    // rows, is the same for every row (240 / 200 = 1.2 output rows each).
    for (const int ah : {240, 480, 250, 777}) {
        vpc::SharpScaler scaler;
        const double expected = ah / 200.0;
        for (int white = 0; white < 200; ++white) {
            Picture pic(320 * 200, 0);
            std::fill(pic.begin() + white * 320, pic.begin() + (white + 1) * 320, 255);
            const auto out = render(scaler, pic, 320, 200, 320, ah);
            double light = 0;
            // The white row is uniform across its width, so column 0 stands for the whole output
            // row. Partly covered rows add fractions, and the tolerance leaves room for their
            // rounding to 8 bits.
            for (int y = 0; y < ah; ++y) light += (out[static_cast<size_t>(y) * 320] & 0xFF) / 255.0;
            ASSERT_NEAR(light, expected, 0.02) << "area height " << ah << ", row " << white;
        }
    }
}

TEST(SharpScaler, RedrawingChangedRowsGivesTheFullPicture) {
    for (const auto& [aw, ah] : std::vector<std::array<int, 2>>{{320, 240}, {333, 250}, {1280, 960}}) {
        vpc::SharpScaler incremental;
        std::vector<uint32_t> shown(static_cast<size_t>(aw) * ah, 0);
        Picture pic = noise(320, 200, 2);
        render(incremental, pic, 320, 200, aw, ah, true, &shown);
        // Change two rows; only the output rows that sample them are drawn.
        for (int x = 0; x < 320; ++x) {
            // XOR with a nonzero value changes every pixel of the row, whatever the noise put
            // there.
            pic[17 * 320 + x] ^= 0x55;
            pic[150 * 320 + x] = 0;
        }
        const vpc::SharpScaler::Band band =
            incremental.draw(pic.data(), 320, 200, grey_colours(), shown.data(), static_cast<size_t>(aw) * 4, aw,
                             ah, false);
        vpc::SharpScaler fresh;
        const auto expected = render(fresh, pic, 320, 200, aw, ah);
        // Equality covers both sides: changed rows must be redrawn, and rows left alone must still
        // hold the first draw.
        EXPECT_EQ(shown, expected) << aw << "x" << ah;
        // The band must reach at least from the first changed row to the last. At height 240, row
        // 17 starts at output row 20, so the top may be 21 at most, and the bottom at least 180.
        EXPECT_LE(band.top, 17 * ah / 200 + 1);
        EXPECT_GE(band.bottom, 150 * ah / 200);
        // Nothing changed: nothing drawn.
        EXPECT_TRUE(incremental
                        .draw(pic.data(), 320, 200, grey_colours(), shown.data(), static_cast<size_t>(aw) * 4, aw, ah,
                              false)
                        .empty());
    }
}

TEST(SharpScaler, NewColoursRedrawEverything) {
    vpc::SharpScaler scaler;
    const Picture pic = noise(320, 200, 3);
    std::vector<uint32_t> out(320 * 240, 0);
    scaler.draw(pic.data(), 320, 200, grey_colours(), out.data(), 320 * 4, 320, 240, true);
    auto colours = grey_colours();
    // The pixels stay the same and no full draw is asked for, so only the changed colour table can
    // cause the redraw.
    for (auto& c : colours) c ^= 0xFF0000;
    const auto band = scaler.draw(pic.data(), 320, 200, colours, out.data(), 320 * 4, 320, 240, false);
    EXPECT_EQ(band.top, 0);
    // The bottom of a band is inclusive: 239 is the last of 240 rows.
    EXPECT_EQ(band.bottom, 239);
}

TEST(SharpScaler, RowsTheCallerNamesAreRedrawnAndNoOthers) {
    for (const auto& [w, h, aw, ah] : std::vector<std::array<int, 4>>{{320, 200, 1280, 960}, {640, 400, 1280, 960},
                                                                      {640, 400, 320, 240}, {320, 200, 333, 250}}) {
        vpc::SharpScaler told;
        std::vector<uint32_t> shown(static_cast<size_t>(aw) * ah, 0);
        Picture pic = noise(w, h, 4);
        const size_t pitch = static_cast<size_t>(aw) * 4;
        // A null row list stands for all rows.
        told.draw_rows(pic.data(), w, h, grey_colours(), shown.data(), pitch, aw, ah, nullptr);
        vpc::SharpScaler fresh;
        EXPECT_EQ(shown, render(fresh, pic, w, h, aw, ah)) << "a first draw of everything";

        // Rows 0, 17 and the last change and are named; row 5 changes too
        // but is not: its output rows keep the old picture.
        std::vector<uint8_t> rows(static_cast<size_t>(h), 0);
        for (const int sy : {0, 17, h - 1}) {
            rows[sy] = 1;
            for (int x = 0; x < w; ++x) pic[static_cast<size_t>(sy) * w + x] ^= 0x5A;
        }
        // Copied after the named rows change but before row 5 does, this is the picture the screen
        // should show. Row 5 is far enough from rows 0 and 17 to share no output row with them.
        const Picture before_row5 = pic;
        for (int x = 0; x < w; ++x) pic[5 * static_cast<size_t>(w) + x] ^= 0xFF;
        const auto band = told.draw_rows(pic.data(), w, h, grey_colours(), shown.data(), pitch, aw, ah, rows.data());
        vpc::SharpScaler reference;
        const auto expected = render(reference, before_row5, w, h, aw, ah);
        EXPECT_EQ(shown, expected) << w << "x" << h << " -> " << aw << "x" << ah;
        EXPECT_EQ(band.top, 0);
        // The band is one span from the first to the last row drawn, so it covers the full height
        // here although row 5 inside it was left stale.
        EXPECT_EQ(band.bottom, ah - 1);

        // Nothing named: nothing drawn; new colours: everything.
        std::fill(rows.begin(), rows.end(), 0);
        // Row 5 still differs from the screen, yet nothing is drawn: the flags decide, not a
        // comparison of pixels.
        EXPECT_TRUE(told.draw_rows(pic.data(), w, h, grey_colours(), shown.data(), pitch, aw, ah, rows.data()).empty());
        auto colours = grey_colours();
        // One flipped bit in one entry is enough to override the empty row list.
        colours[0] ^= 1;
        const auto all = told.draw_rows(pic.data(), w, h, colours, shown.data(), pitch, aw, ah, rows.data());
        EXPECT_EQ(all.top, 0);
        EXPECT_EQ(all.bottom, ah - 1);
    }
}
