#ifndef TANDREL_BLOCKS_SIGNAL_CLOCKED_IO_H
#define TANDREL_BLOCKS_SIGNAL_CLOCKED_IO_H

// The hold rule for blocks clocked by a two-column ceio: column 0 takes an input in, column 1
// makes a new output. Both may fire in one row, the write first, so a sample written in a row
// already takes part in that row's output.

#include <itpp/itbase.h>

namespace SIM {

template <class T, class Write, class Read>
itpp::Vec<T> run_clocked_io(const itpp::bmat& ceio, T& held, Write&& write, Read&& read) {
  itpp::Vec<T> out(ceio.rows());
  for (int i = 0; i < ceio.rows(); ++i) {
    if (ceio(i, 0) == itpp::bin(1)) write(i);
    if (ceio(i, 1) == itpp::bin(1)) held = read(i);
    out(i) = held;
  }
  return out;
}

}  // namespace SIM

#endif
