#ifndef TANDREL_BLOCKS_SIGNAL_CASDEC_H
#define TANDREL_BLOCKS_SIGNAL_CASDEC_H

// Cascaded decimator: a chain of decimate-by-2 cells, each a complex FIR filter with a
// modulo-2 counter making its output clock.

#include <vector>

#include "blocks/comm/counter.h"
#include "blocks/signal/fir.h"

namespace SIM {

class dec_cell_x {
 public:
  dec_cell_x() { cnt.set_N(2); }
  void set_taps(const itpp::cvec& v) { filter.set_taps(v); }
  void reset();
  // Rows of (filter output, output clock as 0 or 1).
  itpp::cmat process(const itpp::bvec& ce, const itpp::cvec& x);

  // Enabled clocks this cell hands on for a given number of enabled inputs.
  int clocks_out(int enabled_in) const { return (cnt.get_state() + enabled_in) / 2; }
  void require_taps_for(int enabled_in) const { filter.require_taps_for(enabled_in); }

 private:
  counter cnt;
  fir_x filter;
};

class casdec_x {
 public:
  void set_decimator_order(int order);
  void set_decimator_rate(int rate);
  void set_taps(const itpp::cvec& v);
  void reset();
  itpp::cmat process(const itpp::bvec& ce, const itpp::cvec& x);

 protected:
  std::vector<dec_cell_x> cells;
  int N = 0;
  int R = 0;
};

}  // namespace SIM

#endif
