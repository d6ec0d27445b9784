// The lines (lines.h) on the heap: a line added is one block made where it is kept, and nothing is
// freed as it is added. A log of a million lines is a million blocks; a copy made and freed beside
// each would leave the allocator a hole for every line, and an allocator that searches its free blocks
// in turn (Wine's, for one) would search longer the longer the log. The suite counts every block the
// program makes and frees, through the global allocation functions replaced here.
// The allocation functions replaced below are a matched pair over malloc and free; GCC, seeing malloc
// inside operator new once it is inlined, takes every delete of this file for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "log_lines.h"
#include "platform/forms/lines.h"

namespace {
long made = 0, freed = 0;
}  // namespace

void* operator new(std::size_t bytes) {
  ++made;
  if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  if (block != nullptr) ++freed;
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  if (block != nullptr) ++freed;
  std::free(block);
}

namespace {

TEST(Lines, AddingALineMakesOneBlockAndFreesNoneBesidesTheListGrowing) {
  TStrings lines;
  long heard = 0;
  const base::Subscription listening = lines.ListenToAdded([&heard](const std::string& line) {
    heard += static_cast<long>(line.size());  // a listener reads the line where it is kept
  });
  static const std::string longest = logline::Reject(0x79);
  constexpr int kLines = 30000;
  struct Case {
    const char* what;
    void (*add)(TStrings& lines);
  };
  const Case cases[] = {
      {"a text, as the decoder adds its table's", [](TStrings& l) { l.Add(longest.c_str()); }},
      {"a string the caller keeps", [](TStrings& l) { l.Add(longest); }},
      {"a string the caller made and gives up",
       [](TStrings& l) {
         std::string made = longest;
         l.Add(std::move(made));
       }},
  };
  for (const Case& c : cases) {
    lines.Clear();
    const long madeBefore = made, freedBefore = freed;
    for (int i = 0; i < kLines; ++i) c.add(lines);
    // The list of lines grows by doubling: about log2(30,000) = 15 times a bigger block and the old one
    // freed; every other block made is a line's own, kept.
    EXPECT_LE(freed - freedBefore, 20) << c.what;
    EXPECT_LE(made - madeBefore, kLines + 20) << c.what;
    EXPECT_EQ(lines.Count(), kLines);
  }
  EXPECT_GT(heard, 0);
}

}  // namespace
