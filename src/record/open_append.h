// Opening a record file, one implementation per platform folder.
//
//   RefusedPath    why a path is no place for a record, before anything opens it: a terminal or another
//                  character device (a serial port, a pseudo-terminal, the console), and on Windows a
//                  reserved device name; "" for a regular file, a FIFO or a path not there yet
//   OpenForAppend  the file at a UTF-8 path, opened in binary mode for appending and created when it
//                  is not there (Windows: through the Unicode API, whatever the code page); a FIFO is
//                  opened without waiting for a reader (none: refused, ENXIO); nullptr with the reason
//                  when it cannot be opened; `created` says whether this open made the file
//   OpenSpool      a new file for reading and writing in the folder of a UTF-8 path, seen by no other
//                  program and gone when it is closed or the program ends, however it ends
//   CreateUnique   a new file beside a UTF-8 path, named after it with a suffix of its own and ".part",
//                  made exclusively (never a file that was there); its name in `made`
//   WriteLine      appends one line to a file OpenForAppend opened and hands it to the system: the
//                  whole line or, when the write fails (a full disk), none of it (what went out of it is
//                  cut off again); false with the system's reason, the same words on both platforms
//                  for the same fault ("No space left on device"). A FIFO whose reader has gone fails
//                  with "Broken pipe" and raises no SIGPIPE in the program.
//   RemoveFile     deletes the file at a UTF-8 path
#pragma once

#include <cstdio>
#include <string>

namespace record {

std::string RefusedPath(const std::string& path);
std::FILE* OpenForAppend(const std::string& path, bool& created, std::string& reason);
std::FILE* OpenSpool(const std::string& beside, std::string& reason);
std::FILE* CreateUnique(const std::string& beside, std::string& made, std::string& reason);
bool WriteLine(std::FILE* file, const std::string& line, std::string& reason);
void RemoveFile(const std::string& path);

}  // namespace record
