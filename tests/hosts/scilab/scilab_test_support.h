#ifndef TANDREL_TESTS_HOSTS_SCILAB_SCILAB_TEST_SUPPORT_H
#define TANDREL_TESTS_HOSTS_SCILAB_SCILAB_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "tests/hosts/scilab/scilab_standin.h"

namespace scilab_test {

using namespace scilab_standin;

// One interpreter for the whole test program: Scilab links a gateway once.
inline interpreter& scilab() {
  static interpreter s(TANDREL_GW_PATH);
  return s;
}

inline std::string internal_error(int n) { return "internalErr error has occurred: " + std::to_string(n) + "\n"; }
inline std::string api_error(int n) { return "sciErr error has occurred: " + std::to_string(n) + "\n"; }

// The console text of a failed guarded call.
inline std::string record_text(const std::string& text, int info) {
  return "\n" + text + ":\n info:" + std::to_string(info) + "\n";
}

// Creates a block through "SCI_CREATE"; null when the gateway refuses the type code.
inline void* create(int type) {
  call_result r = scilab().call("SCI_CREATE", {scalar(type)});
  if (r.returned != 0 || !r.output) return nullptr;
  return r.output->pointer;
}

inline void destroy(void* handle) {
  call_result r = scilab().call("SCI_DESTROY", {pointer(handle)});
  EXPECT_EQ(r.returned, 0) << r.out << r.console;
}

// Fails the test when the factory has no such block type.
#define CREATE_BLOCK(var, type)          \
  void* var = ::scilab_test::create(type); \
  ASSERT_NE(var, nullptr) << "block type " << (type) << " missing from the factory"

}  // namespace scilab_test

#endif
