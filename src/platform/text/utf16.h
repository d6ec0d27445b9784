// UTF-8 to and from UTF-16, the text of the Windows Unicode API (wchar_t is 16 bits there). Our texts
// are UTF-8 (the device's Windows-1251 texts are converted to UTF-8 first, see cp1251.h), and every
// text a native window shows goes through the Unicode API, never the ANSI one, whose code page follows
// the machine's settings.
//
//   Utf8ToUtf16  converts; a byte that is not part of valid UTF-8 becomes U+FFFD
//   Utf16ToUtf8  converts; a lone surrogate becomes U+FFFD
#pragma once

#include <string>
#include <string_view>

namespace text {

std::wstring Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::wstring_view utf16);

}  // namespace text
