#ifndef TANDREL_BLOCKS_COMM_LSR_H
#define TANDREL_BLOCKS_COMM_LSR_H

#include <itpp/itbase.h>

#include "blocks/comm/bit_window.h"
#include "framework/errors.h"

namespace SIM {

// Bit delay line of L bits, fed and emptied W bits per enabled clock.
class lsr {
 public:
  // Shifts bvin (W bits) in at the front and returns the W bits that fall out at the end.
  itpp::bvec shift(const itpp::bvec& bvin);
  // The same without a copy: W bits read at in, stride bytes apart (a matrix row), go in;
  // the bits that fall out become the held output.
  void shift_bits(const unsigned char* in, int stride);

  void set_length(int l);
  void set_symbol_size(int w);

  // The two setters above in two steps, for an owner that changes several registers all or
  // nothing: what may fail (a check, an allocation) first, then taking the new storage (the
  // old one is left in its place).
  struct length_change {
    bit_window memory;
    itpp::bvec reset_state;
  };
  static length_change make_length(int l);
  void adopt_length(length_change& c) noexcept;
  void check_symbol_size(int w) const;
  void adopt_symbol_size(int w, itpp::bvec& zeros) noexcept;
  void set_reset_state(const itpp::bvec& v);
  void set_output(const itpp::bvec& v);
  void set_state(const itpp::bvec& v);
  void reset();

  itpp::bvec get_state() const;
  // The register in place: L bytes, the newest symbol first.
  const unsigned char* state_bits() const { return memory.bits(); }
  // The held output in place: W bytes.
  const unsigned char* output_bits() const;
  itpp::bvec get_reset_state() const { return reset_state; }
  itpp::bvec get_output() const { return output; }
  int get_length() const { return memory.size(); }
  int get_symbol_size() const;

  itpp::bmat process(const itpp::bvec& ce, const itpp::bmat& x);

 private:
  // W, refusing a use before it was first set.
  int width(const char* msg) const;

  itpp::bvec output;
  itpp::bvec reset_state;
  int symbol_size = 0;  // 0: not set yet (valid sizes are >= 1)
  bit_window memory;
};

}  // namespace SIM

#endif
