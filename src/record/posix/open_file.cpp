#include "record/open_file.h"

namespace record {

std::FILE* OpenForAppend(const std::string& path) { return std::fopen(path.c_str(), "ab"); }
std::FILE* OpenForWriting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

}  // namespace record
