/*
 * Tests escposImage by building pictures in memory, encoding them as PNG, and decoding the
 * resulting stream with the test printer helpers. The table test checks the cut flag, drawer flag,
 * row width and band heights, and compares the decoded dots with thresholdPng's result for the
 * same PNG and width. The smaller tests pin the grey threshold, the commands at the start and end,
 * and the error kind for input that is not a PNG.
 */
#include "print/escpos.h"

#include <gtest/gtest.h>

#include "print/test_printer.h"

namespace vantorel {
namespace {

using testing::decodeEscpos;
using testing::encodePng;
using testing::thresholdPng;

// A white picture with black (or the given colour) rectangles.
struct Picture {
  int w, h;
  std::vector<unsigned char> rgba;
  // Every byte starts at 255, so the picture is opaque white until it is filled.
  Picture(int w, int h) : w(w), h(h), rgba(static_cast<size_t>(w) * h * 4, 255) {}
  // Fills the half-open rectangle x0 ≤ x < x1, y0 ≤ y < y1 with grey v at the given alpha, and
  // returns itself so fills can be chained.
  Picture& fill(int x0, int y0, int x1, int y1, unsigned char v = 0, unsigned char alpha = 255) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        p[0] = p[1] = p[2] = v;
        p[3] = alpha;
      }
    }
    return *this;
  }
  std::string png() const { return encodePng(w, h, rgba); }
};

TEST(EscposImage, StreamsDecodeBackToThePicture) {
  struct Case {
    const char* what;
    Picture pic;
    int dots;
    bool cut, drawer;
    int rowBytes;
    std::vector<int> bands;
  };
  // The expected bands come from the lowest row that has black within the first dots columns. In
  // the 58 mm case the black ends at row 59, giving one band of 60. In the 700-wide case the black
  // in columns 600–699 is ignored, leaving rows 0–9. In the grey case rows 0–19 are white and the
  // grey 100 at rows 20–24 gives 25.
  std::vector<Case> cases = {
      {"80 mm receipt, cut and drawer", Picture(576, 300).fill(10, 10, 566, 20).fill(0, 299, 1, 300), 576, true, true,
       72, {255, 45}},
      {"58 mm receipt without cut", Picture(384, 100).fill(0, 0, 384, 1).fill(383, 50, 384, 60), 384, false, false,
       48, {60}},
      {"600 rows in three bands", Picture(576, 600).fill(0, 599, 576, 600), 576, true, false, 72, {255, 255, 90}},
      {"blank lower part is not fed", Picture(576, 500).fill(100, 0, 200, 40), 576, true, false, 72, {40}},
      {"no black at all prints one row", Picture(576, 80), 576, true, false, 72, {1}},
      {"columns beyond the paper are dropped", Picture(700, 30).fill(600, 0, 700, 30).fill(0, 0, 5, 10), 576, true,
       false, 72, {10}},
      {"narrow picture is padded with white", Picture(100, 20).fill(90, 0, 100, 20), 576, true, false, 72, {20}},
      {"light grey and see-through pixels are white",
       Picture(576, 40).fill(0, 0, 576, 10, 200).fill(0, 10, 576, 20, 0, 40).fill(0, 20, 576, 25, 100), 576, true,
       false, 72, {25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string png = c.pic.png();
    auto bytes = escposImage(png, c.dots, c.cut, c.drawer);
    ASSERT_TRUE(bytes.ok()) << bytes.status().message();
    auto d = decodeEscpos(*bytes);
    ASSERT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.cut, c.cut);
    EXPECT_EQ(d.drawer, c.drawer);
    EXPECT_EQ(d.rowBytes, c.rowBytes);
    EXPECT_EQ(d.bands, c.bands);
    EXPECT_EQ(d.picture, thresholdPng(png, c.dots));
  }
}

TEST(EscposImage, GreyLevelsAroundTheThreshold) {
  // 150 of 256 on the 16-bit scale: grey 149 is black, 150 is white.
  Picture pic(576, 2);
  // The all-black second row stops the bottom trim from removing the first row, which is the one
  // under test.
  pic.fill(0, 0, 1, 1, 149).fill(1, 0, 2, 1, 150).fill(0, 1, 576, 2, 0);
  auto d = decodeEscpos(*escposImage(pic.png(), 576, true, false));
  ASSERT_TRUE(d.valid);
  EXPECT_TRUE(d.picture.rows[0][0]);
  EXPECT_FALSE(d.picture.rows[0][1]);
}

TEST(EscposImage, DrawerPulseComesRightAfterInitialise) {
  // An 8 by 1 white picture trims to one row. Without a cut, the stream ends with the three feed
  // bytes.
  auto bytes = escposImage(Picture(8, 1).png(), 576, false, true);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->substr(0, 7), std::string("\x1b\x40\x1b\x70\x00\x19\xfa", 7));
  EXPECT_EQ(bytes->substr(bytes->size() - 3), "\x1b\x64\x04");
}

TEST(EscposImage, RefusesWhatIsNotAPicture) {
  // Plain text fails in png_image_begin_read_from_memory, before any pixels are read.
  auto r = escposImage("not a png", 576, true, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().kind(), "render");
}

}  // namespace
}  // namespace vantorel
