// Windows-1251 (Cyrillic) text to UTF-8. The device's version texts arrive in this code page.
//
//   Cp1251ToUtf8  converts every byte; 98h, the one position the code page leaves empty, becomes U+FFFD
#pragma once

#include <string>
#include <string_view>

namespace text {

std::string Cp1251ToUtf8(std::string_view bytes);

}  // namespace text
