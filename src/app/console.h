// What the client needs of its platform, one implementation per platform folder.
//
//   PrepareConsole  standard output and error carry UTF-8 lines ending in LF (Windows: binary mode,
//                   and a console shows UTF-8); a reader gone from standard output ends no process
//                   (POSIX: SIGPIPE ignored, the write just fails); SIGINT and SIGTERM call `onStop`
//   PortItem        the item of the window's port list that --port names: COM1 and COM2 as they are;
//                   on Linux a device path is reached through COM1, which this process then maps to it
//                   (ZANBREL_COM1, as for the window); on Windows any other name is the system's own
//                   (COM3, \\.\COM12) and is an item of its own
#pragma once

#include <string>

void PrepareConsole(void (*onStop)(int signal));
std::string PortItem(const std::string& port);
