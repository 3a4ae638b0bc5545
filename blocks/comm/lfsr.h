#ifndef TANDREL_BLOCKS_COMM_LFSR_H
#define TANDREL_BLOCKS_COMM_LFSR_H

#include <itpp/itcomm.h>

#include "framework/errors.h"

namespace SIM {

// Pseudo-random bit source: an IT++ LFSR delivered W bits per enabled clock.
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

  // One enabled clock: the held output becomes the next W bits, earliest first.
  void clock();
  // The held output as a row: last-generated bit first when the reverse flag is set.
  void output_row(itpp::bvec& row) const;

  itpp::bmat generate(const itpp::bvec& ce);

 private:
  itpp::bvec output;
  itpp::bvec reset_state;
  int symbol_size = 1;
  itpp::bvec poly;
  bool reverse_flag = true;
};

}  // namespace SIM

#endif
