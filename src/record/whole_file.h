// A file written whole: a reader finds the file that was there before, or all of the new one, never a
// part of it. The JUnit report is one; every record made whole at the end of a run is one.
//
// Open looks at the path at once, so that one that cannot be written is refused before anything else
// happens: a device, a FIFO, a socket or a folder is refused; a symbolic link is followed, and the file
// is put in place of its target, there or not yet (the link stays a link: a results folder may point at
// a shared one); a link to one of the program's descriptors (/dev/stdout) is refused, since a file
// renamed there would take the place of what the descriptor writes to.
// What the run adds as it goes is kept in spools, files of its own beside the target that nobody else
// sees and that go when the program goes, however it goes; so the program keeps none of it in memory.
// Finish writes the content (its texts with the spools between them) into a part file made
// exclusively beside the target under a name of this run's own, and renames that onto the target,
// which replaces a file there in one step. Two runs on one path each finish their own part, in turn;
// neither touches the other's.
//
//   WholeFile  Open (the spools made; the system's reason when they cannot be), Spool (text added to one
//              of them as the run goes), Failure (the first spool write that failed), Finish (the content
//              written and put in place)
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace record {

class WholeFile {
 public:
  WholeFile() = default;
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Opens `path` for a content with `spools` spools. False, with the reason, when the path may not or
  // cannot take the file.
  bool Open(const std::string& path, std::string& reason, std::size_t spools = 0);
  bool IsOpen() const { return open_; }
  // The path as given, for messages.
  const std::string& Path() const { return path_; }
  // Adds `text` to spool `n` and hands it to the system. False, the reason in Failure, when the write
  // failed, now or before.
  bool Spool(std::size_t n, const std::string& text);
  const std::string& Failure() const { return failure_; }
  // Writes texts[0], spool 0, texts[1], spool 1, ..., texts[spools] into a part file of its own, and
  // renames it onto the target. False, with the system's reason, when a step fails (a spool write that
  // failed before among them); the part file is then removed and the target left as it was.
  bool Finish(const std::vector<std::string>& texts, std::string& reason);
  bool Finish(const std::string& content, std::string& reason) {
    return Finish(std::vector{content}, reason);
  }

 private:
  void Close();

  bool open_ = false;
  std::string path_, target_;
  std::vector<std::FILE*> spools_;
  std::string failure_;
};

}  // namespace record
