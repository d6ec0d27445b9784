// Fonts for the FLTK widgets: a control's font (a face name, a pixel height, a character set) becomes
// the FLTK face and size that draw it, at the screen's scale (scale.h: the height is scaled, so the
// text is drawn by the font at its own size, never a picture of it stretched).
//
// A face is used when the system has it with Cyrillic glyphs (every text of the tool may be
// Russian); otherwise a sans face stands in, or a monospace face for the fixed-pitch ones
// ("Fixedsys", "Courier New", ...): DejaVu Sans and DejaVu Sans Mono. The free Tahoma of Debian's
// fonts-wine lies outside fontconfig's folders; its folder is added for this process. The Fixedsys
// there has no Cyrillic, so the log is shown in DejaVu Sans Mono.
//
//   Face            what FLTK draws a text in: a face (an FLTK font index) and a pixel size; what the
//                   widgets, the captions (widgets.h) and the log (log_view.h) are given
//   UseFontFolders  add the folders of the platform's fonts to this process's fontconfig (once)
//   FaceOf          the FLTK face and size for a control's font at a scale
//   FontFamily      the family chosen for a face name (what FaceOf uses)
#pragma once

#include <FL/Enumerations.H>

#include <string>

#include "platform/forms/forms.h"
#include "platform/forms/scale.h"

namespace fltkforms {

struct Face {
  Fl_Font font = FL_HELVETICA;
  Fl_Fontsize size = FL_NORMAL_SIZE;
  bool operator==(const Face&) const = default;
};

void UseFontFolders();
Face FaceOf(const TFont& font, TScale scale = {});
std::string FontFamily(const std::string& faceName);

}  // namespace fltkforms
