// Colours as the suite stores them: 32-bit 0x00BBGGRR for an RGB colour; a
// top byte of 0xFF marks a system colour (0xFF00000F is the button face).
// One definition for both print engines, so a window may use both.
#pragma once

#include <cstdint>

namespace nota {

using TColor = uint32_t;
constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clBtnFace = 0xFF00000F;

}  // namespace nota
