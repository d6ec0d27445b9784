// The program's command line as UTF-8 words, one implementation per platform folder.
//
//   ProgramArguments  argv as the system gave it on POSIX (its names are bytes, UTF-8 on our systems);
//                     on Windows the Unicode command line, so that a file named in any script
//                     (C:\стенд\журнал.txt) reaches the program whole and not through the ANSI code page
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ProgramArguments(int argc, char** argv);
