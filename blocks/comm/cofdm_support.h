#ifndef TANDREL_BLOCKS_COMM_COFDM_SUPPORT_H
#define TANDREL_BLOCKS_COMM_COFDM_SUPPORT_H

// Checks the OFDM blocks share. Debian's IT++ has its size and range checks compiled out;
// these raise the same errors through the IT++ error path instead of touching memory.

#include <limits>

#include <itpp/itbase.h>

#include "framework/errors.h"

namespace SIM {

// A result matrix of rows x cols; a negative size, or one past IT++'s int sizes, is IT++'s
// size error.
template <class T>
itpp::Mat<T> new_rows(int rows, long long cols) {
  if (rows < 0 || cols < 0 || cols > std::numeric_limits<int>::max())
    raise_itpp_error("Mat<>::set_size(): Wrong size");
  return itpp::Mat<T>(rows, static_cast<int>(cols));
}

// Element i of v, range-checked: a carrier index past a lowered NFFT lands here.
template <class T>
T& element(itpp::Vec<T>& v, int i) {
  if (i < 0 || i >= v.size()) raise_itpp_error("Vec<>::operator(): Index out of range");
  return v(i);
}

// A carrier vector of n zeros; a negative n is IT++'s size error.
inline itpp::cvec cleared_row(int n) {
  if (n < 0) raise_itpp_error("Vec<>::set_size(): New size must not be negative");
  return itpp::zeros_c(n);
}

}  // namespace SIM

#endif
