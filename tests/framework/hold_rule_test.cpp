// The clocked hold rule every block's streaming runs on: an enabled clock computes a new
// output from its own index and holds it, a disabled one repeats the held output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/wrapper_support.h"

using namespace SCI;

namespace {

struct clocked_case {
  const char* ce;
  double held_before;
  const char* expected;  // the output vector
  double held_after;
  std::vector<int> steps;  // the clocks whose step ran, in order
};

// The step of clock i yields 10 (i + 1), so each output tells which clock made it.
const clocked_case kClocked[] = {
    {"1 1 1 1", -1, "10 20 30 40", 40, {0, 1, 2, 3}},  // every clock enabled
    {"0 1 0 0 1 0", -1, "-1 20 20 20 50 50", 50, {1, 4}},
    {"0 1 1 1", -1, "-1 20 30 40", 40, {1, 2, 3}},  // only the first disabled
    {"1 1 1 0", -1, "10 20 30 30", 30, {0, 1, 2}},  // only the last disabled
    {"1 0 0", 5, "10 10 10", 10, {0}},
    {"0 0 0", 5, "5 5 5", 5, {}},
    {"1", 5, "10", 10, {0}},
    {"", 5, "", 5, {}},
};

TEST(HoldRule, OneElementPerClock) {
  for (const clocked_case& c : kClocked) {
    SCOPED_TRACE(std::string("ce [") + c.ce + "]");
    double held = c.held_before;
    std::vector<int> steps;
    itpp::vec y = run_clocked(itpp::bvec(c.ce), held, [&](int i) {
      steps.push_back(i);
      return 10.0 * (i + 1);
    });
    EXPECT_EQ(y, itpp::vec(c.expected));
    EXPECT_EQ(held, c.held_after);
    EXPECT_EQ(steps, c.steps);
  }
}

// A step that fails ends the call; the clocks before it stay in effect: the held output is
// the one the last enabled clock before the failure made.
TEST(HoldRule, ClocksBeforeAFailingStepStayInEffect) {
  struct {
    const char* ce;
    int failing;  // the clock whose step throws
    double held_after;
  } cases[] = {
      {"1 1 1 1", 2, 20}, {"1 0 1 1", 3, 30}, {"0 1 0 1", 3, 20},
      {"0 0 1", 2, 5},    {"1 1", 0, 5},      {"0 1 1", 1, 5},
      {"1 1 1", 1, 10},   {"1 0 1", 2, 10},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string("ce [") + c.ce + "], step " + std::to_string(c.failing) + " fails");
    double held = 5;
    EXPECT_THROW(run_clocked(itpp::bvec(c.ce), held,
                             [&](int i) {
                               if (i == c.failing) throw sim_exception("step failed");
                               return 10.0 * (i + 1);
                             }),
                 sim_exception);
    EXPECT_EQ(held, c.held_after);
  }
}

struct rows_case {
  const char* ce;
  const char* held_before;
  const char* expected;  // the output matrix
  const char* held_after;
  std::vector<int> steps;
};

// The step of clock i yields the row [i, -i, 100 + i].
const rows_case kRows[] = {
    {"1 1 1", "7 8 9", "0 0 100; 1 -1 101; 2 -2 102", "2 -2 102", {0, 1, 2}},
    {"0 1 0 1", "7 8 9", "7 8 9; 1 -1 101; 1 -1 101; 3 -3 103", "3 -3 103", {1, 3}},
    {"0 0", "7 8 9", "7 8 9; 7 8 9", "7 8 9", {}},
    {"1 0", "7 8 9", "0 0 100; 0 0 100", "0 0 100", {0}},
};

TEST(HoldRule, OneRowPerClock) {
  for (const rows_case& c : kRows) {
    SCOPED_TRACE(std::string("ce [") + c.ce + "]");
    itpp::vec held(c.held_before);
    itpp::vec row;
    std::vector<int> steps;
    itpp::mat y = run_clocked_rows(itpp::bvec(c.ce), 3, held, [&](int i) -> const itpp::vec& {
      steps.push_back(i);
      row = itpp::vec("0 0 0");
      row(0) = i;
      row(1) = -i;
      row(2) = 100 + i;
      return row;
    });
    EXPECT_EQ(y, itpp::mat(c.expected));
    EXPECT_EQ(held, itpp::vec(c.held_after));
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(HoldRule, NoClocksNoRows) {
  itpp::vec held("7 8 9");
  bool stepped = false;
  itpp::mat y = run_clocked_rows(itpp::bvec(), 3, held, [&](int) -> const itpp::vec& {
    stepped = true;
    return held;
  });
  EXPECT_EQ(y.rows(), 0);
  EXPECT_FALSE(stepped);
  EXPECT_EQ(held, itpp::vec("7 8 9"));
}

// A held output whose length is not the row's is IT++'s size error, whether it was held from
// before or just made; nothing is written past the row.
TEST(HoldRule, HeldRowOfAnotherLengthIsASizeError) {
  struct {
    const char* name;
    const char* ce;
    const char* held_before;
    const char* made;
  } cases[] = {
      {"held too short, disabled", "0 1", "7 8", "1 2 3"},
      {"held too long, disabled", "0", "7 8 9 10", "1 2 3"},
      {"held empty, disabled", "0", "", "1 2 3"},
      {"made too short", "1", "7 8 9", "1 2"},
      {"made too long, after a good row", "1 1", "7 8 9", "1 2 3 4"},
  };
  for (auto& c : cases) {
    itpp::vec held(c.held_before), made(c.made);
    int steps = 0;
    auto step = [&](int) -> const itpp::vec& {
      // The second clock of the last case makes the bad row; the first makes a good one.
      static const itpp::vec good("1 2 3");
      return ++steps == 1 && std::string(c.ce) == "1 1" ? good : made;
    };
    EXPECT_THROW(run_clocked_rows(itpp::bvec(c.ce), 3, held, step), itpp_error) << c.name;
  }
}

}  // namespace
