#include <windows.h>

#include "app/window/say.h"
#include "platform/text/utf16.h"

namespace {
void Box(const std::string& title, const std::string& text, UINT icon) {
  MessageBoxW(nullptr, text::Utf8ToUtf16(text).c_str(), text::Utf8ToUtf16(title).c_str(), MB_OK | icon);
}
}  // namespace

void Say(const std::string& title, const std::string& text) { Box(title, text, MB_ICONINFORMATION); }

void Complain(const std::string& title, const std::string& text) { Box(title, text, MB_ICONERROR); }
