/*
 * Turns a PNG receipt into one ESC/POS byte stream. libpng's simplified API decodes the whole
 * image into an RGBA buffer, and a per-pixel test decides black or white. Blank rows are trimmed
 * from the bottom. The remaining rows are packed eight dots to a byte into raster bands, placed
 * between the initialise command and the feed and cut commands.
 */
#include "print/escpos.h"

#include <png.h>

#include <vector>

namespace vantorel {

Result<std::string> escposImage(std::string_view pngBytes, int dots, bool cut, bool drawer) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, pngBytes.data(), pngBytes.size())) {
    return Status::error("render", std::string("png: ") + img.message);
  }
  // This must be set after the header is read and before finish_read. It makes the buffer receive
  // four bytes per pixel, whatever format the file itself uses.
  img.format = PNG_FORMAT_RGBA;
  if (img.width == 0 || img.height == 0) {
    png_image_free(&img);
    return Status::error("render", "empty receipt");
  }
  const size_t w = img.width, h = img.height;
  std::vector<unsigned char> px(w * h * 4);
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) {
    std::string why = img.message;
    png_image_free(&img);
    return Status::error("render", "png: " + why);
  }

  // Colours as 16-bit values premultiplied by alpha, the way image decoders
  // commonly report them.
  auto black = [&](size_t x, size_t y) {
    // Columns past the right edge read as white, so a narrow picture is padded: 100 pixels on 576
    // dots leaves 476 white dots in each row.
    if (x >= w) return false;
    const unsigned char* p = &px[(y * w + x) * 4];
    uint32_t a = p[3] * 257u;
    // Alpha below 0x4000 counts as white whatever the colour; alpha 40 scales to 10280 and is
    // skipped.
    if (a < 0x4000) return false;
    auto c = [a](unsigned char v) { return static_cast<uint32_t>(v) * 257u * a / 0xFFFF; };
    uint32_t lum = (299 * c(p[0]) + 587 * c(p[1]) + 114 * c(p[2])) / 1000;
    // The weights sum to 1000, so an opaque grey v gives lum = v·257 and lum/256 = v. Grey 149 is
    // therefore black and grey 150 is white.
    return lum / 256 < 150;
  };

  const size_t rowBytes = (static_cast<size_t>(dots) + 7) / 8;
  const size_t scanWidth = std::min(w, static_cast<size_t>(dots));
  // The loop stops at one row, so an all-white picture still sends a band of one row. Only columns
  // that fit on the paper are checked.
  size_t rows = h;
  while (rows > 1) {
    bool any = false;
    for (size_t x = 0; x < scanWidth && !any; ++x) any = black(x, rows - 1);
    if (any) break;
    --rows;
  }

  std::string out("\x1b\x40", 2);
  if (drawer) out += kDrawerPulse;
  for (size_t top = 0; top < rows; top += 255) {
    // For example, 300 rows give bands of 255 and 45.
    size_t band = std::min<size_t>(255, rows - top);
    out += std::string("\x1d\x76\x30\x00", 4);
    // The width in bytes and the band height each follow as the low byte, then the high byte.
    out.push_back(static_cast<char>(rowBytes & 255));
    out.push_back(static_cast<char>(rowBytes >> 8));
    out.push_back(static_cast<char>(band & 255));
    out.push_back(static_cast<char>(band >> 8));
    for (size_t y = top; y < top + band; ++y) {
      for (size_t b = 0; b < rowBytes; ++b) {
        unsigned char byte = 0;
        for (size_t bit = 0; bit < 8; ++bit) {
          // The most significant bit is the leftmost of the eight dots.
          if (black(b * 8 + bit, y)) byte |= static_cast<unsigned char>(0x80 >> bit);
        }
        out.push_back(static_cast<char>(byte));
      }
    }
  }
  out += "\x1b\x64\x04";
  if (cut) out += std::string("\x1d\x56\x42\x00", 4);
  return out;
}

}  // namespace vantorel
