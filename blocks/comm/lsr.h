#ifndef TANDREL_BLOCKS_COMM_LSR_H
#define TANDREL_BLOCKS_COMM_LSR_H

#include <itpp/itbase.h>

#include "framework/errors.h"

namespace SIM {

// Bit delay line of L bits, fed and emptied W bits per enabled clock.
class lsr {
 public:
  // Shifts bvin (W bits) in at the front and returns the W bits that fall out at the end.
  itpp::bvec shift(const itpp::bvec& bvin);
  // The same without a copy: the fallen bits stay in the held output. in has W bits.
  void shift_in(const itpp::bvec& in);
  // The same for row `row` of x, which has W columns.
  void shift_row(const itpp::bmat& x, int row);

  void set_length(int l);
  void set_symbol_size(int w);

  // The two setters above in two steps, for an owner that changes several registers all or
  // nothing: what may fail (a check, an allocation) first, then taking the new storage (the
  // old one is left in its place).
  struct length_change {
    itpp::bvec memory, reset_state;
  };
  static length_change make_length(int l);
  void adopt_length(length_change& c) noexcept;
  void check_symbol_size(int w) const;
  void adopt_symbol_size(int w, itpp::bvec& zeros) noexcept;
  void set_reset_state(const itpp::bvec& v);
  void set_output(const itpp::bvec& v);
  void set_state(const itpp::bvec& v);
  void reset() { memory = reset_state; }

  itpp::bvec get_state() const { return memory; }
  const itpp::bvec& state() const { return memory; }
  itpp::bvec get_reset_state() const { return reset_state; }
  itpp::bvec get_output() const { return output; }
  int get_length() const { return memory.size(); }
  int get_symbol_size() const;

  itpp::bmat process(const itpp::bvec& ce, const itpp::bmat& x);

 private:
  // W, refusing a use before it was first set.
  int width(const char* msg) const;
  // Moves the last W bits into the held output and opens W bits at the front.
  void make_room();

  itpp::bvec output;
  itpp::bvec reset_state;
  int symbol_size = 0;  // 0: not set yet (valid sizes are >= 1)
  itpp::bvec memory;
};

}  // namespace SIM

#endif
