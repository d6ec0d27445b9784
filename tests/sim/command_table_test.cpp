// The simulator's commands: the table that runs them and lists them, against the list in docs/simulator.md.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "simulator.h"

namespace {

using Row = std::pair<std::string, std::string>;  // the command as typed, what it does

std::string Without(std::string text, const std::string& what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
    text.erase(at, what.size());
  return text;
}

// The documented command table: "| `insert N` | what it does |", the bars in a cell written "\|".
std::vector<Row> DocumentedCommands() {
  std::ifstream doc(ZANBREL_SIMULATOR_DOC);
  std::vector<Row> rows;
  bool inTable = false;
  for (std::string line; std::getline(doc, line);) {
    if (line == "| Command | Effect |") {
      inTable = true;
      continue;
    }
    if (!inTable || line.rfind("|---", 0) == 0) continue;
    if (line.rfind("| `", 0) != 0) break;
    std::string cells;  // the line, each "\|" in it one byte 01h
    for (std::size_t i = 0; i < line.size(); ++i) {
      const bool bar = line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|';
      cells += bar ? '\x01' : line[i];
      i += bar;
    }
    const auto split = cells.find(" | ", 2);
    auto unescape = [](std::string cell) {
      for (char& c : cell)
        if (c == '\x01') c = '|';
      return Without(cell, "`");
    };
    rows.push_back(
        {unescape(cells.substr(2, split - 2)), unescape(cells.substr(split + 3, cells.size() - split - 5))});
  }
  return rows;
}

TEST(CommandTable, IsTheDocumentedListOfCommandsInItsOrderWithTheSameWords) {
  std::vector<Row> table;
  for (const sim::Simulator::Command& c : sim::Simulator::kCommands)
    if (c.listed) table.push_back({std::string(c.name) + (*c.args ? " " : "") + c.args, c.help});
  const std::vector<Row> readme = DocumentedCommands();
  ASSERT_EQ(readme.size(), 17u) << "the table of commands in docs/simulator.md was not found whole";
  EXPECT_EQ(table, readme);
}

TEST(CommandTable, HasOneRowForEachNameEachWithAHandler) {
  std::set<std::string> names;
  for (const sim::Simulator::Command& c : sim::Simulator::kCommands) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(names.insert(c.name).second) << "a second row";
    EXPECT_NE(c.run, nullptr);
    EXPECT_NE(std::string(c.help), "");
  }
  EXPECT_EQ(names.count("help"), 1u);
}

}  // namespace
