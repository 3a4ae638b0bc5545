#ifndef TANDREL_BLOCKS_COMM_LFSR_H
#define TANDREL_BLOCKS_COMM_LFSR_H

#include <vector>

#include <itpp/itcomm.h>

#include "blocks/comm/bit_window.h"
#include "framework/errors.h"

namespace SIM {

// Pseudo-random bit source: an IT++ LFSR delivered W bits per enabled clock.
//
// IT++'s shift takes a dot product over the whole register and moves every bit, through calls
// into its library, for each bit. The shifting is done here instead, on a copy of the register
// with the list of its taps; the IT++ register is brought up to date at the end of every call
// that clocks (a run), so every read of it sees the same bits as before.
class lfsr : public itpp::LFSR {
 public:
  void set_poly(const itpp::bvec& p);
  void set_prbs(int m);
  void set_symbol_size(int w);
  // set_symbol_size in two steps, for an owner that changes several models all or nothing:
  // the check, then taking W and W zeros (left in zeros' place is the old held output).
  void check_symbol_size(int w) const;
  void adopt_symbol_size(int w, itpp::bvec& zeros) noexcept;
  void set_reset_state(const itpp::bvec& v);
  void set_output(const itpp::bvec& v);
  void set_reverse_flag(bool f) { reverse_flag = f; }
  // Loads the register as given; a length other than the register's is IT++'s error.
  void load_state(const itpp::bvec& v);
  void reset() { load_state(reset_state); }

  itpp::bvec get_poly() const { return poly; }
  itpp::bvec get_reset_state() const { return reset_state; }
  itpp::bvec get_output() const { return output; }
  int get_symbol_size() const { return symbol_size; }
  bool get_reverse_flag() const { return reverse_flag; }
  itpp::bvec get_state();

  // One enabled clock: the held output becomes the next W bits, earliest first. Leaves the
  // IT++ register behind until sync_register().
  void clock();
  // Loads the register from the first get_length() bytes at bits (0 or 1, element order of
  // set_state), like load_state. Leaves the IT++ register behind until sync_register().
  void load_bits(const unsigned char* bits);
  // Brings the IT++ register up to date after clocks or loads; never allocates.
  void sync_register() noexcept;
  // The held output as a row: last-generated bit first when the reverse flag is set.
  void output_row(itpp::bvec& row) const;

  itpp::bmat generate(const itpp::bvec& ce);

 private:
  itpp::bvec output;
  itpp::bvec reset_state;
  int symbol_size = 1;
  itpp::bvec poly;
  bool reverse_flag = true;

  bit_window shifter;          // the register as the clocks move it, element 0 the newest
  std::vector<int> taps;       // register elements whose sum is the next bit
  itpp::bvec register_copy;    // the register's length, so an update allocates nothing
  bool register_behind = false;
};

// Brings a generator's IT++ register up to date when it goes out of scope, however a run ends.
class register_sync {
 public:
  explicit register_sync(lfsr& g) : g_(g) {}
  ~register_sync() { g_.sync_register(); }
  register_sync(const register_sync&) = delete;
  register_sync& operator=(const register_sync&) = delete;

 private:
  lfsr& g_;
};

}  // namespace SIM

#endif
