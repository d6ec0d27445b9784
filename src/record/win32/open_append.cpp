#include "record/open_append.h"

#include "platform/text/utf16.h"

namespace record {

std::FILE* OpenForAppend(const std::string& path) { return _wfopen(text::Utf8ToUtf16(path).c_str(), L"ab"); }

}  // namespace record
