// What the client needs of its platform, one implementation per platform folder.
//
//   PrepareConsole  standard output and error carry UTF-8 lines ending in LF (Windows: binary mode,
//                   and a console shows UTF-8); a reader gone from standard output ends no process
//                   (POSIX: SIGPIPE ignored, the write just fails); SIGINT, SIGTERM and (POSIX) SIGHUP
//                   call `onStop`
//   HostName        the machine's name, UTF-8 ("" when the system does not say)
#pragma once

#include <string>

void PrepareConsole(void (*onStop)(int signal));
std::string HostName();
