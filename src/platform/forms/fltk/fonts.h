// Fonts for the FLTK widgets: a control's font (a face name, a pixel height, a character set)
// becomes an FLTK font index and size.
//
// A face is used when the system has it with Cyrillic glyphs (every text of the tool may be
// Russian); otherwise a sans face stands in, or a monospace face for the fixed-pitch ones
// ("Fixedsys", "Courier New", ...): DejaVu Sans and DejaVu Sans Mono. The free Tahoma of Debian's
// fonts-wine lies outside fontconfig's folders; its folder is added for this process. The Fixedsys
// there has no Cyrillic, so the log is shown in DejaVu Sans Mono.
//
//   UseFontFolders  add the folders of the platform's fonts to this process's fontconfig (once)
//   FltkFont        the FLTK face and size for a control's font
//   FontFamily      the family chosen for a face name (what FltkFont uses)
#pragma once

#include <FL/Enumerations.H>

#include <string>

#include "platform/forms/forms.h"

namespace fltkforms {

struct TFltkFont {
  Fl_Font face;
  Fl_Fontsize size;
};

void UseFontFolders();
TFltkFont FltkFont(const TFont& font);
std::string FontFamily(const std::string& faceName);

}  // namespace fltkforms
