#include "record/open_append.h"

namespace record {

std::FILE* OpenForAppend(const std::string& path) { return std::fopen(path.c_str(), "ab"); }

}  // namespace record
