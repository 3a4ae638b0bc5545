/*
 * Creating with type code 0 must return null and raise the error flag.
 */
#include <gtest/gtest.h>
#include "tests/support/host.h"
TEST(Smoke, UnknownType) {
  void* h = sci_if_create(0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(sci_error_flag, 1);
}
