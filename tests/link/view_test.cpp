#include "link/view.h"

#include <gtest/gtest.h>

namespace {

struct Buffer {
  Byte b[256] = {};
};

Buffer Make(std::initializer_list<Byte> head) {
  Buffer buf;
  int i = 0;
  for (Byte v : head) buf.b[i++] = v;
  return buf;
}

TEST(LengthPrefixedView, PiecesStopAtTheLengthAndClampTheirBounds) {
  const Buffer buf = Make({4, 'a', 'b', 'c', 'd', 'e', 'f'});  // L = 4: 'e' and 'f' lie beyond it
  const LpView view(buf.b);
  struct Case {
    int start, count;
    const char* expected;
  };
  const Case cases[] = {
      {1, 4, "abcd"}, {2, 2, "bc"}, {3, 41, "cd"}, {4, 1, "d"}, {5, 1, ""},
      {0, 2, "ab"},   {-3, 1, "a"}, {2, 0, ""},    {2, -5, ""}, {1, 1000, "abcd"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(view.Piece(c.start, c.count), c.expected) << c.start << "," << c.count;
  EXPECT_TRUE(view.Has(4));
  EXPECT_FALSE(view.Has(5));
  EXPECT_FALSE(view.Has(0));
}

TEST(LengthPrefixedView, AZeroFirstByteIsTheEmptyString) {
  const Buffer buf = Make({0, 'x', 'y'});
  const LpView view(buf.b);
  EXPECT_EQ(view.Length(), 0);
  EXPECT_EQ(view.Piece(1, 5), "");
  EXPECT_FALSE(view.Has(1));
  EXPECT_TRUE(view == LpView(Buffer{}.b));  // bytes after the length never count
}

TEST(LengthPrefixedView, EqualityComparesLengthAndPositionsUpToItOnly) {
  Buffer a = Make({3, 1, 2, 3, 9});
  Buffer b = Make({3, 1, 2, 3, 8});
  EXPECT_TRUE(LpView(a.b) == LpView(b.b));
  b.b[3] = 4;
  EXPECT_FALSE(LpView(a.b) == LpView(b.b));
  Buffer c = Make({4, 1, 2, 3, 9});
  EXPECT_FALSE(LpView(a.b) == LpView(c.b));
  // A sound answer reads as length 252: the comparison covers bytes 1 to 252, tails included.
  Buffer d = Make({0xFC, 5, 0x11});
  Buffer e = d;
  e.b[252] = 1;
  EXPECT_FALSE(LpView(d.b) == LpView(e.b));
  e.b[252] = 0;
  e.b[253] = 1;
  EXPECT_TRUE(LpView(d.b) == LpView(e.b));
}

TEST(LengthPrefixedView, CopyTakesBytesUpToTheLengthAndLeavesTheRest) {
  const Buffer src = Make({2, 7, 8, 9});
  Buffer dst = Make({5, 1, 1, 1, 1, 1});
  LpView(src.b).CopyTo(dst.b);
  const Byte expected[] = {2, 7, 8, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst.b[i], expected[i]) << i;
}

}  // namespace
