// How a read ends under each regime of the read timeouts, as one pure function says for every kind of
// port. The reads themselves, on a pseudo-terminal and through ser2net, are port_table_test.cpp.
#include <gtest/gtest.h>

#include "read_timeouts.h"

namespace {

struct Case {
  const char* regime;
  COMMTIMEOUTS timeouts;  // interval, multiplier, constant (the write timeouts play no part)
  DWORD count;
  comm::ReadPlan plan;  // waits, ends with any byte, total ms, interval ms
};

TEST(ReadTimeouts, EachRegimeEndsTheReadAsTheSystemsDriverDoes) {
  const Case cases[] = {
      {"at once with what has arrived (the link's)", {MAXDWORD, 0, 0, 0, 0}, 255, {false, true, 0, 0}},
      {"the count or N ms (interval 0, multiplier 0)", {0, 0, 400, 0, 0}, 255, {true, false, 400, 0}},
      {"the first byte waited for up to the constant",
       {MAXDWORD, MAXDWORD, 250, 0, 0},
       9,
       {true, true, 250, 0}},
      {"a total of multiplier times count plus constant", {0, 10, 50, 0, 0}, 20, {true, false, 250, 0}},
      {"a total and an interval between bytes", {30, 2, 100, 0, 0}, 10, {true, false, 120, 30}},
      {"an interval alone", {30, 0, 0, 0, 0}, 10, {true, false, 0, 30}},
      {"no limit: the whole count", {0, 0, 0, 0, 0}, 10, {true, false, 0, 0}},
      // Near the special forms, but not them: plain limits, MAXDWORD standing for no interval.
      {"interval MAXDWORD with a constant", {MAXDWORD, 0, 80, 0, 0}, 10, {true, false, 80, 0}},
      {"multiplier MAXDWORD, constant MAXDWORD",
       {MAXDWORD, MAXDWORD, MAXDWORD, 0, 0},
       1,
       {true, false, std::uint64_t{MAXDWORD} * 2, 0}},
      {"multiplier MAXDWORD, constant 0",
       {MAXDWORD, MAXDWORD, 0, 0, 0},
       3,
       {true, false, std::uint64_t{MAXDWORD} * 3, 0}},
  };
  for (const Case& c : cases) {
    const comm::ReadPlan plan = comm::PlanRead(c.timeouts, c.count);
    EXPECT_EQ(plan.waits, c.plan.waits) << c.regime;
    EXPECT_EQ(plan.endsWithAny, c.plan.endsWithAny) << c.regime;
    EXPECT_EQ(plan.totalMs, c.plan.totalMs) << c.regime;
    EXPECT_EQ(plan.intervalMs, c.plan.intervalMs) << c.regime;
  }
}

// The write timeouts never change a read.
TEST(ReadTimeouts, TheWriteTimeoutsPlayNoPart) {
  EXPECT_EQ(comm::PlanRead({0, 0, 400, 7, 9}, 5), comm::PlanRead({0, 0, 400, 0, 0}, 5));
  EXPECT_EQ(comm::PlanRead({MAXDWORD, 0, 0, 100, 100}, 5), comm::PlanRead({MAXDWORD, 0, 0, 0, 0}, 5));
}

}  // namespace
