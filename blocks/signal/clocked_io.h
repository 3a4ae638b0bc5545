#ifndef TANDREL_BLOCKS_SIGNAL_CLOCKED_IO_H
#define TANDREL_BLOCKS_SIGNAL_CLOCKED_IO_H

// The hold rule for blocks clocked by a two-column ceio: column 0 takes an input in, column 1
// makes a new output. Both may fire in one row, the write first, so a sample written in a row
// already takes part in that row's output.

#include "framework/array_copy.h"

namespace SIM {

template <class T, class Write, class Read>
itpp::Vec<T> run_clocked_io(const itpp::bmat& ceio, T& held, Write&& write, Read&& read) {
  const int n = ceio.rows();
  itpp::Vec<T> out(n);
  // Column-major: the input clocks, then the output clocks.
  const itpp::bin* in_clock = ceio._data();
  const itpp::bin* out_clock = in_clock + n;
  T* y = out._data();
  for (int i = 0; i < n; ++i) {
    if (SCI::bit_is_set(in_clock[i])) write(i);
    if (SCI::bit_is_set(out_clock[i])) held = read(i);
    y[i] = held;
  }
  return out;
}

}  // namespace SIM

#endif
