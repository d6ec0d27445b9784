// A file written whole: a reader finds the file that was there before, or all of the new one, never a
// part of it.
//
// The content goes into a file of its own beside the path (the path with ".part" after it), made when
// the program starts, so that a path that cannot be written is refused before anything else happens;
// when the content is done it is written there at once and the file is renamed onto the path, which
// replaces a file there in one step (the same folder, so the same file system).
//
//   WholeFile  Open (makes the part file; the system's reason when it cannot), Finish (writes the
//              content and puts it in place); one never finished removes its part file
#pragma once

#include <cstdio>
#include <string>

namespace record {

class WholeFile {
 public:
  WholeFile() = default;
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  bool Open(const std::string& path, std::string& reason);
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  // Writes `content` into the part file, closes it and renames it onto the path. False, with the
  // system's reason, when a step fails; the part file is then removed and the path left as it was.
  bool Finish(const std::string& content, std::string& reason);

 private:
  std::FILE* file_ = nullptr;
  std::string path_, part_;
};

}  // namespace record
