// What the client needs of its platform, one implementation per platform folder.
//
//   PrepareConsole  standard output and error carry UTF-8 lines ending in LF (Windows: binary mode,
//                   and a console shows UTF-8); a reader gone from standard output ends no process
//                   (POSIX: SIGPIPE ignored, the write just fails); SIGINT and SIGTERM call `onStop`
#pragma once

void PrepareConsole(void (*onStop)(int signal));
