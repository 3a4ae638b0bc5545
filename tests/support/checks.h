#ifndef TANDREL_TESTS_SUPPORT_CHECKS_H
#define TANDREL_TESTS_SUPPORT_CHECKS_H

// Checks block tests share: what the host sees when a step crashes, and model errors.

#include <gtest/gtest.h>

#include <string>

#include "framework/errors.h"
#include "tests/support/host.h"

namespace test_host {

// The crash lines of the block-call steps: a model or IT++ failure ends there.
constexpr const char* set_crash = "sci_if_set::sci_set(p_sci_base, param, p_sci_var) CRASHED !!!";
constexpr const char* get_crash = "sci_if_get::sci_get(p_sci_base, param) CRASHED !!!";
constexpr const char* gen_crash = "sci_if_gen::sci_gen(p_sci_base, p_sci_var_ce) CRASHED !!!";
constexpr const char* proc_crash = "sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) CRASHED !!!";

// What the host sees when a model or IT++ error ends a guarded step.
inline void expect_crash(const report& r, const std::string& step_line) {
  EXPECT_EQ(r.flag, -1);
  EXPECT_EQ(r.info, -1);
  EXPECT_EQ(r.text, step_line);
}

// A model operation that must throw sim_exception with this text and info.
template <class F>
void expect_sim(F&& f, const std::string& text, int info) {
  try {
    f();
    ADD_FAILURE() << "no sim_exception, expected \"" << text << "\"";
  } catch (const sim_exception& e) {
    EXPECT_EQ(std::string(e.get_msg()), text);
    EXPECT_EQ(e.get_info(), info) << text;
  }
}

}  // namespace test_host

#endif
