// Whole-array copies and storage exchanges of IT++ containers: a copy takes the size, shape
// and elements of its source exactly, whatever the target held and whatever storage it gets.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>

#include "framework/array_copy.h"

using namespace SCI;

namespace {

// Every target content := every source content, after storage of every size, holding other
// elements, was given back (so a copy may get such an array). IT++'s == compares shapes too.
template <class C>
void copy_every_pair(std::initializer_list<const char*> contents) {
  for (const char* before : contents)
    for (const char* source : contents) {
      SCOPED_TRACE(std::string("[") + before + "] := [" + source + "]");
      for (const char* spare : contents) {
        C s(spare);
        s *= -1.0;  // elements no copy below should show
        s -= 100.0;
        recycle_storage(s);
        EXPECT_EQ(s, C()) << "storage given back leaves its container empty";
      }
      C to(before);
      const C from(source);
      assign_copy(to, from);
      EXPECT_EQ(to, from);
      EXPECT_EQ(copy_of(from), from);
    }
}

TEST(ArrayCopy, CopyTakesTheSourcesShapeAndElements) {
  copy_every_pair<itpp::vec>({"", "4", "1 2 3", "-1 -2 -3 -4 -5"});
  copy_every_pair<itpp::mat>({"", "7", "1 2 3; 4 5 6", "1 2; 3 4; 5 6", "1 2 3 4 5 6", "9 8 7; 6 5 4; 3 2 1; 0 -1 -2"});
}

// IT++ keeps every empty matrix as 0x0: storage sized for no elements is 0x0, whatever
// shape was asked for and whatever storage was given back before.
// Short integers: an element type no other value uses, so no spare array of it is kept yet.
TEST(ArrayCopy, NoElementsIsZeroByZero) {
  itpp::smat spare;
  recycle_storage(spare);  // nothing to give back: no empty array joins the spares
  const int shapes[][2] = {{0, 3}, {3, 0}, {0, 0}};
  for (const auto& shape : shapes) {
    itpp::smat m("1 2; 3 4");
    size_for_overwrite(m, shape[0], shape[1]);
    EXPECT_EQ(m.rows(), 0) << shape[0] << "x" << shape[1];
    EXPECT_EQ(m.cols(), 0) << shape[0] << "x" << shape[1];
  }
}

// Copies never share storage with their source: changing one leaves the other as it was.
TEST(ArrayCopy, CopiesAreIndependent) {
  itpp::cvec v("1+1i 2 3-3i");
  itpp::cvec c = copy_of(v);
  v(1) = 99;
  EXPECT_EQ(c, itpp::cvec("1+1i 2 3-3i"));

  itpp::bmat m("1 0; 0 1");
  itpp::bmat d;
  assign_copy(d, m);
  m(0, 1) = 1;
  EXPECT_EQ(d, itpp::bmat("1 0; 0 1"));

  itpp::ivec self("5 6 7");
  assign_copy(self, self);
  EXPECT_EQ(self, itpp::ivec("5 6 7"));
  itpp::imat same("1 2; 3 4");
  assign_copy(same, same);
  EXPECT_EQ(same, itpp::imat("1 2; 3 4"));
}

TEST(ArrayCopy, SwapStorageExchangesWholeContainers) {
  itpp::vec a("1 2 3"), b("4");
  swap_storage(a, b);
  EXPECT_EQ(a, itpp::vec("4"));
  EXPECT_EQ(b, itpp::vec("1 2 3"));

  itpp::mat m("1 2 3; 4 5 6"), n("7; 8");
  swap_storage(m, n);
  EXPECT_EQ(m, itpp::mat("7; 8"));
  EXPECT_EQ(n, itpp::mat("1 2 3; 4 5 6"));
}

// IT++ counts elements in an int: rows x cols up to INT_MAX fits, one more does not.
TEST(ArrayCopy, ElementCountsUpToTheIntRange) {
  struct {
    long long rows, cols;
    bool fits;
  } cases[] = {
      {INT_MAX, 1, true},       {1, INT_MAX, true},       {0, INT_MAX, true},
      {1073741823, 2, true},    {1073741824, 2, false},   {2, 1073741824, false},
      {46341, 46341, false},    {46340, 46340, true},     {INT_MAX, 2, false},
      {65536, 32768, false},    {65536, 32767, true},
  };
  for (auto& c : cases) EXPECT_EQ(fits_element_count(c.rows, c.cols), c.fits) << c.rows << " x " << c.cols;
}

}  // namespace
