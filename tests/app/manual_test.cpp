// The manual pages against the tables the programs are built from: the synopsis is the usage, the
// options are the options' table in its order, and zanbrel-cli(1)'s commands are the command table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "app/client/commands.h"
#include "app/common/options.h"

namespace {

using Lines = std::vector<std::string>;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A macro line's text as the reader sees it: the macro gone, its words joined as the font macros join
// them (".BR a b" shows "ab"; quotes keep blanks), "\-" a hyphen, the font escapes gone.
std::string Shown(const std::string& line) {
  std::string shown;
  std::size_t i = line.find(' ');
  bool quoted = false;
  for (i = i == std::string::npos ? line.size() : i + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      // words of one macro line run together
    } else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
      shown += '-';
      ++i;
    } else if (c == '\\' && i + 2 < line.size() && line[i + 1] == 'f') {
      i += 2;  // \fR, \fP, \fB, \fI
    } else {
      shown += c;
    }
  }
  return shown;
}

// The lines of a section (".SH NAME" up to the next ".SH").
Lines Section(const std::string& page, const std::string& name) {
  std::ifstream file(std::string(ZANBREL_MAN_DIR) + "/" + page);
  Lines lines;
  bool inside = false;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      inside = line == ".SH " + name;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The tags of a section's entries: the line after each ".TP", as shown.
Lines Tags(const Lines& section) {
  Lines tags;
  for (std::size_t i = 0; i + 1 < section.size(); ++i)
    if (section[i] == ".TP") tags.push_back(Shown(section[i + 1]));
  return tags;
}

// The synopsis' lines, each macro line's text one word of it, ".br" between the forms.
Lines Synopsis(const std::string& page) {
  Lines forms(1);
  for (const std::string& line : Section(page, "SYNOPSIS")) {
    if (line == ".br") {
      forms.emplace_back();
      continue;
    }
    // A word and the bracket around it go together: ".RB [ \-\-log" and ".IR file ]".
    std::string word = Shown(line);
    if (!forms.back().empty() && forms.back().back() != '[') forms.back() += ' ';
    forms.back() += word;
  }
  return forms;
}

Lines UsageLines(Program program) {
  Lines lines;
  std::string usage = Usage(program);
  for (std::size_t at = 0; at < usage.size();) {
    const std::size_t end = usage.find('\n', at);
    std::string line = usage.substr(at, end - at);
    line.erase(0, line.find_first_not_of(' ', line.rfind("Usage:", 0) == 0 ? 6 : 0));
    lines.push_back(Lower(line));
    at = end + 1;
  }
  return lines;
}

struct Page {
  const char* file;
  Program program;
};
const Page kPages[] = {{"zanbrel.1.in", Program::Window},
                       {"zanbrel-cli.1.in", Program::Client},
                       {"zanbrel-monitor.1.in", Program::Monitor}};

TEST(Manual, TheSynopsisIsTheUsage) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.file);
    EXPECT_EQ(Synopsis(page.file), UsageLines(page.program));
  }
}

TEST(Manual, TheOptionsAreTheOptionsTableInItsOrder) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.file);
    Lines table;
    for (const OptionRow* row : OptionRows(page.program)) {
      std::string tag = row->alias != nullptr ? std::string(row->alias) + ", " + row->name : row->name;
      if (row->argument != nullptr) tag += " " + Lower(row->argument);
      table.push_back(tag);
    }
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(Tags(Section(page.file, "OPTIONS")), table);
  }
}

TEST(Manual, TheClientsCommandsAreTheCommandTableInItsOrder) {
  Lines manual;
  for (const std::string& tag : Tags(Section("zanbrel-cli.1.in", "COMMANDS"))) {
    // "stack1, stack2, return": commands without arguments, one entry.
    for (std::size_t at = 0; at <= tag.size();) {
      const std::size_t comma = std::min(tag.find(", ", at), tag.size());
      manual.push_back(tag.substr(at, comma - at));
      at = comma + 2;
    }
  }
  Lines table;
  for (const cli::CommandRow& row : cli::CommandRows())
    table.push_back(*row.arguments != '\0' ? row.name + std::string(" ") + Lower(row.arguments) : row.name);
  EXPECT_EQ(manual, table);
}

}  // namespace
