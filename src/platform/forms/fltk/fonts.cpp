#include "platform/forms/fltk/fonts.h"

#include <FL/Fl.H>
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

namespace fltkforms {

namespace {

// Folders of fonts that fontconfig does not search by default.
constexpr std::array kFontFolders{"/usr/share/wine/fonts"};

constexpr std::array<std::string_view, 6> kFixedPitch{"Fixedsys", "Courier",  "Courier New",
                                                      "Terminal", "Consolas", "Lucida Console"};

constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kMono = "DejaVu Sans Mono";

bool IsFixedPitch(const std::string& name) {
  for (std::string_view fixed : kFixedPitch)
    if (strcasecmp(name.c_str(), std::string(fixed).c_str()) == 0) return true;
  return false;
}

// Whether fontconfig has this family itself (not a stand-in) with Cyrillic glyphs.
bool HasCyrillicFamily(const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, wanted);
  bool found = false;
  for (int i = 0; fonts != nullptr && i < fonts->nfont && !found; ++i) {
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch)
      found = FcCharSetHasChar(charset, 0x0416) && FcCharSetHasChar(charset, 0x044F);  // Ж, я
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

void UseFontFolders() {
  static const bool done = [] {
    if (!FcInit()) return false;
    for (const char* folder : kFontFolders)
      FcConfigAppFontAddDir(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(folder));
    return true;
  }();
  (void)done;
}

std::string FontFamily(const std::string& faceName) {
  UseFontFolders();
  static std::map<std::string, std::string> chosen;
  auto known = chosen.find(faceName);
  if (known != chosen.end()) return known->second;
  std::string family = faceName;
  if (faceName.empty() || !HasCyrillicFamily(faceName)) family = IsFixedPitch(faceName) ? kMono : kSans;
  chosen.emplace(faceName, family);
  return family;
}

Face FaceOf(const TFont& font, TScale scale) {
  // FLTK's fonts from FL_FREE_FONT on are ours; each family gets one, named as FLTK's Xft code
  // reads names: a leading blank for the regular style.
  static std::map<std::string, Fl_Font> faces;
  const std::string family = FontFamily(font.Name);
  auto face = faces.find(family);
  if (face == faces.end()) {
    const Fl_Font index = static_cast<Fl_Font>(FL_FREE_FONT + faces.size());
    static std::map<Fl_Font, std::string> names;  // FLTK keeps the pointer
    const std::string& name = names.emplace(index, " " + family).first->second;
    Fl::set_font(index, name.c_str());
    face = faces.emplace(family, index).first;
  }
  // A negative height is the character height in pixels, what an Xft pixel size is; a positive one
  // counts the cell with its internal leading, about a fifth more.
  const int height = ScaledFont(font.Height, scale);
  const int size = height < 0 ? -height : std::max(1, height * 5 / 6);
  return {face->second, static_cast<Fl_Fontsize>(size)};
}

}  // namespace fltkforms
