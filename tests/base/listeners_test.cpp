// The list of listeners and its subscriptions (base/listeners.h), and the lines' listeners on it: who
// hears, in which order, and that either side may go first. Run under AddressSanitizer too, where a
// subscription that reached into a list gone before it would be a use after free.
#include "base/listeners.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/lines.h"

namespace {

using Heard = std::vector<std::string>;

TEST(Listeners, EachIsToldInTheOrderItSubscribedUntilItsSubscriptionGoes) {
  base::Listeners<int> list;
  Heard heard;
  base::Subscription a = list.Subscribe([&](int n) { heard.push_back("a" + std::to_string(n)); });
  std::optional<base::Subscription> b =
      list.Subscribe([&](int n) { heard.push_back("b" + std::to_string(n)); });
  base::Subscription c = list.Subscribe([&](int n) { heard.push_back("c" + std::to_string(n)); });
  (void)list.Subscribe(
      [&](int n) { heard.push_back("dropped" + std::to_string(n)); });  // not kept: not heard
  list.Notify(1);
  b.reset();  // the destructor takes it off
  list.Notify(2);
  c.Reset();
  EXPECT_FALSE(c.Active());
  list.Notify(3);
  EXPECT_EQ(heard, (Heard{"a1", "b1", "c1", "a2", "c2", "a3"}));
  EXPECT_TRUE(a.Active());
  EXPECT_FALSE(list.Empty());
  a.Reset();
  EXPECT_TRUE(list.Empty());
}

TEST(Listeners, AMovedSubscriptionKeepsItsListenerAndAnOverwrittenOneEndsIts) {
  base::Listeners<> list;
  int first = 0, second = 0;
  base::Subscription held = list.Subscribe([&] { ++first; });
  base::Subscription moved = std::move(held);
  EXPECT_FALSE(held.Active());  // NOLINT(bugprone-use-after-move): what a moved-from one is
  held.Reset();                 // ... and it lets go of nothing
  list.Notify();
  EXPECT_EQ(first, 1);
  moved = list.Subscribe([&] { ++second; });  // the first listener goes with the old subscription
  list.Notify();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  std::vector<base::Subscription> kept;  // a container moves them as it grows
  for (int i = 0; i < 20; ++i) kept.push_back(list.Subscribe([&] { ++second; }));
  list.Notify();
  EXPECT_EQ(second, 22);
}

TEST(Listeners, EitherTheListOrTheSubscriptionMayGoFirst) {
  int told = 0;
  base::Subscription outlives;
  {
    auto list = std::make_unique<base::Listeners<>>();
    outlives = list->Subscribe([&] { ++told; });
    base::Subscription goesFirst = list->Subscribe([&] { told += 10; });
    list->Notify();
  }
  EXPECT_EQ(told, 11);
  EXPECT_FALSE(outlives.Active());
  outlives.Reset();  // the list is gone: nothing to take it off
  base::Subscription replaced = std::move(outlives);
  replaced = base::Subscription();
}

TEST(Listeners, WhileBeingToldAListenerMayEndSubscriptionsAndAddOthers) {
  base::Listeners<> list;
  Heard heard;
  std::optional<base::Subscription> self, other, added;
  // Ends its own subscription: its function, this very lambda with its capture, lives until it returns.
  self = list.Subscribe([&, tag = std::string("self")] {
    heard.push_back(tag);
    self.reset();
    heard.push_back(tag + " still here");
  });
  base::Subscription ender = list.Subscribe([&] {
    heard.push_back("ender");
    other.reset();
    if (!added) added = list.Subscribe([&] { heard.push_back("added"); });
  });
  other = list.Subscribe([&] { heard.push_back("other"); });
  list.Notify();
  EXPECT_EQ(heard, (Heard{"self", "self still here", "ender"}));
  heard.clear();
  list.Notify();
  EXPECT_EQ(heard, (Heard{"ender", "added"}));
}

TEST(Lines, ListenersHearEachChangeAndEachAddedLineWhicheverGoesFirst) {
  Heard heard;
  base::Subscription outlives;
  {
    TStrings lines;
    base::Subscription changes = lines.Listen([&](TStrings::Change change) {
      heard.push_back(change == TStrings::Change::Added ? "added" : "cleared");
    });
    outlives = lines.ListenToAdded([&](const std::string& line) { heard.push_back("line " + line); });
    lines.Add("Включен (Idling) - 11h");
    lines.Clear();
    changes.Reset();
    lines.Add("Подтверждено (ACK) - 50h");
  }
  outlives.Reset();
  EXPECT_EQ(heard,
            (Heard{"added", "line Включен (Idling) - 11h", "cleared", "line Подтверждено (ACK) - 50h"}));
}

}  // namespace
