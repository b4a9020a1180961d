// Receipt images as ESC/POS byte streams for thermal printers.
#pragma once

#include <string>
#include <string_view>

#include "store/status.h"

namespace vantorel {

// The cash drawer pulse: ESC p 0 25 250 (pin 2, 50 ms on, 500 ms off).
inline constexpr std::string_view kDrawerPulse{"\x1b\x70\x00\x19\xfa", 5};

// A PNG receipt as: ESC @; the drawer pulse when asked; the image, trimmed
// of white rows at the bottom, as GS v 0 raster bands of at most 255 rows,
// each row (dots + 7) / 8 bytes wide; ESC d 4; GS V 66 0 when cut.
// A pixel is black when it is mostly opaque and darker than 150 of 256.
Result<std::string> escposImage(std::string_view png, int dots, bool cut, bool drawer);

}  // namespace vantorel
