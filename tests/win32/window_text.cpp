// window_text: what a running zanbrel.exe shows, read from outside it, for the end-to-end test.
//
//   window_text.exe         prints every control of the tool's window, one block each:
//                             == CLASS left top width height     (screen pixels)
//                             the control's text (the log's lines; a LISTBOX's items), UTF-8
//   window_text.exe close   asks the window to close, as its close box does
//
// The texts are asked for with WM_GETTEXT and LB_GETTEXT, which the system carries between
// processes: the system's controls answer them themselves, and the log window answers WM_GETTEXT
// with the whole log, as the EDIT it replaced did (as automation tools read it). Exit code 3 when the
// window is not there.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/forms/win32/win32_backend.h"
#include "platform/text/utf16.h"

namespace {

void Print(const std::wstring& text) {
  std::string utf8 = text::Utf16ToUtf8(text);
  std::string out;
  for (char c : utf8)
    if (c != '\r') out += c;
  if (!out.empty() && out.back() != '\n') out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
}

std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
  std::vector<wchar_t> buffer(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  return std::wstring(buffer.data(), copied);
}

std::wstring ItemsOf(HWND list) {
  std::wstring items;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0) continue;
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
    items += buffer.data();
    items += L"\n";
  }
  return items;
}

BOOL CALLBACK PrintControl(HWND child, LPARAM) {
  wchar_t name[64] = L"";
  GetClassNameW(child, name, 64);
  RECT r;
  GetWindowRect(child, &r);
  std::printf("== %s %ld %ld %ld %ld\n", text::Utf16ToUtf8(name).c_str(), r.left, r.top, r.right - r.left,
              r.bottom - r.top);
  std::fflush(stdout);
  Print(lstrcmpiW(name, L"ListBox") == 0 ? ItemsOf(child) : TextOf(child));
  std::fflush(stdout);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in LF, as the shell reading them expects
  HWND form = FindWindowW(win32forms::kFormClass, nullptr);
  if (form == nullptr) {
    std::fputs("window_text: the tool's window is not there\n", stderr);
    return 3;
  }
  if (argc > 1 && std::string(argv[1]) == "close") {
    PostMessageW(form, WM_CLOSE, 0, 0);
    return 0;
  }
  RECT client;
  GetClientRect(form, &client);
  POINT origin{0, 0};
  ClientToScreen(form, &origin);
  std::printf("== FORM %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
  Print(TextOf(form));
  EnumChildWindows(form, PrintControl, 0);
  return 0;
}
