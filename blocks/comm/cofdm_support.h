#ifndef TANDREL_BLOCKS_COMM_COFDM_SUPPORT_H
#define TANDREL_BLOCKS_COMM_COFDM_SUPPORT_H

// Checks the OFDM blocks share. Debian's IT++ has its size and range checks compiled out;
// these raise the same errors through the IT++ error path instead of touching memory.

#include <limits>

#include <itpp/itbase.h>

#include "framework/array_copy.h"
#include "framework/errors.h"

namespace SIM {

// The width of a result matrix of rows x cols; a negative size is IT++'s size error. IT++
// counts elements in an int, so a product past its range is refused (with the caller's text,
// info rows) before anything is allocated, instead of wrapping.
inline int checked_width(int rows, long long cols, const char* too_large) {
  if (rows < 0 || cols < 0) raise_itpp_error("Mat<>::set_size(): Wrong size");
  if (cols > std::numeric_limits<int>::max() || !SCI::fits_element_count(rows, cols))
    throw sim_exception(too_large, rows);
  return static_cast<int>(cols);
}

// A result matrix of rows x cols, checked as above.
template <class T>
itpp::Mat<T> new_rows(int rows, long long cols, const char* too_large) {
  return itpp::Mat<T>(rows, checked_width(rows, cols, too_large));
}

// An empty chunk (no clocks, no input rows) reaches a block as 0x0 whatever its width: the
// column check lets it through.
inline bool wrong_width(int rows, int cols, long long width) { return rows > 0 && cols != width; }

inline bool any_enabled(const itpp::bvec& ce) {
  for (int i = 0; i < ce.size(); ++i)
    if (ce(i) == itpp::bin(1)) return true;
  return false;
}

// Throws IT++'s range error unless every entry of idx reads inside a vector of n elements.
inline void check_indices(const itpp::ivec& idx, int n) {
  for (int i = 0; i < idx.size(); ++i)
    if (idx(i) < 0 || idx(i) >= n) raise_itpp_error("Vec<>::operator(): Index out of range");
}

// Element i of the vector v (const or not), range-checked: a carrier index past a lowered
// NFFT lands here.
template <class V>
auto& element(V& v, int i) {
  if (i < 0 || i >= v.size()) raise_itpp_error("Vec<>::operator(): Index out of range");
  return v._data()[i];
}

// A carrier vector of n zeros; a negative n is IT++'s size error.
inline itpp::cvec cleared_row(int n) {
  if (n < 0) raise_itpp_error("Vec<>::set_size(): New size must not be negative");
  return itpp::zeros_c(n);
}

}  // namespace SIM

#endif
