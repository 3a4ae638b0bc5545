#ifndef TANDREL_FRAMEWORK_WRAPPER_SUPPORT_H
#define TANDREL_FRAMEWORK_WRAPPER_SUPPORT_H

// Plumbing the block wrappers share: unknown-code errors and the clocked hold rule.

#include <cstring>
#include <memory>

#include "framework/block.h"

namespace SCI {

// Unknown parameter or command: the message is the block's literal ("sci_fir::set - unknown
// param" and the like).
[[noreturn]] inline void refuse_code(const char* msg, int info = 0) { throw sci_exception(msg, info); }

// The hold rule for one output element per clock: where ce(i) is 1, held := step(i); every
// output element is the held value after that. Returns the output vector.
template <class T, class Step>
itpp::Vec<T> run_clocked(const itpp::bvec& ce, T& held, Step&& step) {
  const int n = ce.size();
  itpp::Vec<T> y;
  size_for_overwrite(y, n);
  const itpp::bin* clock = ce._data();
  T* out = y._data();
  // Outputs go straight to the result and the held value is written once at the end, so the
  // compiler need not assume an output store changes it (that kept the loop from vectorising).
  // If a step fails, the held value is the one the rows before it left.
  int i = 0;
  try {
    if (n > 0 && !std::memchr(bit_bytes(clock), 0, static_cast<std::size_t>(n))) {
      // Every clock enabled: the same steps, without a test per clock.
      // The result is fresh storage no input shares.
#pragma GCC ivdep
      for (; i < n; ++i) out[i] = step(i);
    } else {
      T last = held;
      for (; i < n; ++i) {
        if (bit_is_set(clock[i])) last = step(i);
        out[i] = last;
      }
    }
  } catch (...) {
    if (i > 0) held = out[i - 1];
    throw;
  }
  if (n > 0) held = out[n - 1];
  return y;
}

// Writes row i of y from a held output of several elements; a length that differs from the
// row's is IT++'s size error (checked here: Debian's IT++ does not check it).
template <class T>
void set_output_row(itpp::Mat<T>& y, int i, const itpp::Vec<T>& row) {
  if (row.size() != y.cols()) raise_itpp_error("Mat<>::set_row(): Wrong size of input vector");
  const int rows = y.rows(), cols = y.cols();
  const T* from = row._data();
  T* to = y._data() + i;
  for (int j = 0; j < cols; ++j) to[static_cast<std::size_t>(rows) * j] = from[j];
}

// The hold rule for one output row of width columns per clock: where ce(i) is 1,
// held := step(i); every row is the held output after that.
template <class T, class Step>
itpp::Mat<T> run_clocked_rows(const itpp::bvec& ce, int width, itpp::Vec<T>& held, Step&& step) {
  itpp::Mat<T> y;
  size_for_overwrite(y, ce.size(), width);
  const itpp::bin* clock = ce._data();
  for (int i = 0; i < ce.size(); ++i) {
    if (bit_is_set(clock[i])) held = step(i);
    set_output_row(y, i, held);
  }
  return y;
}

}  // namespace SCI

#endif
