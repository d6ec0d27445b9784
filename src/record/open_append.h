// Opening a record file, one implementation per platform folder.
//
//   OpenForAppend  the file at a UTF-8 path, opened in binary mode for appending and created when it
//                  is not there (Windows: through the Unicode API, whatever the code page); nullptr
//                  with errno set when it cannot be opened
#pragma once

#include <cstdio>
#include <string>

namespace record {

std::FILE* OpenForAppend(const std::string& path);

}  // namespace record
