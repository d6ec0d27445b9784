// How the window program tells the operator something without its window: its help, its version, or
// why it will not start. On Linux on the terminal (standard output, failures on standard error), so
// that `zanbrel --version` needs no display; on Windows, where a window program has no console, in a
// message box (a failure with the error icon). One implementation per platform folder.
//
//   Say       a text asked for (help, version)
//   Complain  why the program ends before its window opens
#pragma once

#include <string>

void Say(const std::string& title, const std::string& text);
void Complain(const std::string& title, const std::string& text);
