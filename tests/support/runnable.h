#ifndef TANDREL_TESTS_SUPPORT_RUNNABLE_H
#define TANDREL_TESTS_SUPPORT_RUNNABLE_H

// Every block type with a setup that makes it stream and valid chunks to stream through it:
// what the tests over all 41 types start from.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/host.h"

namespace test_host {

enum class stream_op { gen, proc };

struct runnable {
  int type;
  std::string name;  // block name, with "_gen" or "_proc" for the types that have both
  stream_op op;
  bool two_clocks;   // the clock enable is an N x 2 matrix (write and read clocks)
  int input_cols;    // columns of a matrix input; 0 for a vector input or none (gen)
  int result_type;   // value type code of what gen or proc returns
  bool random;       // noise: equal histories give equal shapes, not equal values
  std::function<void(block&)> setup;
  // n rows of valid input for proc (the element kind the block reads); unused for gen.
  std::function<host_value(int n, unsigned seed)> input;
  std::vector<int> probes;  // get codes that expose the block's state, read without changing it
};

// Names the entry in test output.
void PrintTo(const runnable& r, std::ostream* os);

// One entry per type and streaming operation: 44 in all (three buffers have gen and proc).
const std::vector<runnable>& runnable_types();

// n clocks for r: a bit vector, or n x 2 bits, of which the read clocks never outrun the
// writes for the buffers.
host_value clocks(const runnable& r, int n, unsigned seed);

// One gen or proc of n clocks through the guarded layer; the report and, on success, the value.
report stream(block& b, const runnable& r, int n, unsigned seed, std::unique_ptr<SCI::sci_var>* out);

// A value as a host sees it: kind, shape and the bit patterns of its elements (re, im), so
// that equal NaNs compare equal and -0.0 differs from 0.0.
struct seen_value {
  int type = 0, rows = 0, cols = 0;
  std::vector<std::uint64_t> bits;
  bool operator==(const seen_value& o) const {
    return type == o.type && rows == o.rows && cols == o.cols && bits == o.bits;
  }
  bool same_shape(const seen_value& o) const { return type == o.type && rows == o.rows && cols == o.cols; }
};
seen_value seen(const SCI::sci_var& v);
std::ostream& operator<<(std::ostream& os, const seen_value& v);

// What the probes of r read on b, in order; a refused probe reads as its report.
std::vector<seen_value> probe(block& b, const runnable& r);

}  // namespace test_host

#endif
