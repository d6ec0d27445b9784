// The program's icon, drawn in code so that the window, the desktop entry and the package all show
// the same picture at any size: a green banknote going into the slot of a dark validator, whose
// lamp is lit.
//
//   DrawAppIcon  the picture as size × size pixels, RGBA, rows top to bottom, straight alpha
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> DrawAppIcon(int size);
