#include <cstdio>

#include "app/window/say.h"

void Say(const std::string&, const std::string& text) { std::fputs(text.c_str(), stdout); }

void Complain(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}
