#include "platform/windows_api.h"

#include <shellapi.h>  // after <windows.h>, whose types it uses

#include "app/common/arguments.h"
#include "platform/text/utf16.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return {argv, argv + argc};  // out of memory: the ANSI words are all there is
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(text::Utf16ToUtf8(words[i]));
  LocalFree(words);
  return arguments;
}
