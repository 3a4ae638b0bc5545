/*
 * Converts between integers and rows of W bits under a clock enable. int2bin writes each integer's
 * low W bits into one output row, and bin2int reads each row back with bin2dec. In both, msb_flag
 * sets which end of the row holds the most significant bit.
 */
#include "blocks/comm/bin_int.h"

#include "blocks/comm/bit_storage.h"
#include "framework/wrapper_support.h"

namespace SIM {

void int2bin::set_symbol_size(int w) {
  if (w <= 0) throw sim_exception("int2bin.set_symbol_size - not in range [ >0 ]", w);
  itpp::bvec zeros = zero_bits(w);
  swap_storage(output, zeros);
  symbol_size = w;
}

void int2bin::set_output(const itpp::bvec& v) { assign_storage(output, v); }

int int2bin::get_symbol_size() const {
  if (symbol_size == 0) throw sim_exception("int2bin.get_symbol_size - symbol_size not set");
  return symbol_size;
}

itpp::bmat int2bin::process(const itpp::bvec& ce, const itpp::ivec& x) {
  if (x.size() != ce.size()) throw sim_exception("int2bin::process - ce.size <> x.rows()", x.size());
  if (ce.size() == 0) return itpp::bmat();
  if (symbol_size == 0) throw sim_exception("int2bin::process - symbol_size not set");
  if (!fits_element_count(ce.size(), symbol_size))
    throw sim_exception("int2bin::process - ce.size * symbol_size > 2^31-1", ce.size());
  // The bits of dec2bin (element 0 the most significant, arithmetic shifts for negative
  // numbers), written into one row per call rather than a new vector per sample.
  itpp::bvec row(symbol_size);
  // Worked: with W = 4 and msb_flag set, x = 1 gives the row 0 0 0 1; without msb_flag it gives 1
  // 0 0 0. Only the low W bits survive, so 17 gives the same row as 1.
  return SCI::run_clocked_rows(ce, symbol_size, output, [&](int i) -> const itpp::bvec& {
    int rest = x(i);
    for (int k = symbol_size - 1; k >= 0; --k) {
      row(msb_flag ? k : symbol_size - 1 - k) = itpp::bin(rest & 1);
      rest >>= 1;
    }
    return row;
  });
}

void bin2int::set_symbol_size(int w) {
  if (w <= 0) throw sim_exception("bin2int.set_symbol_size - not in range [ >0 ]", w);
  symbol_size = w;
}

int bin2int::get_symbol_size() const {
  if (symbol_size == 0) throw sim_exception("bin2int.get_symbol_size - symbol_size not set");
  return symbol_size;
}

itpp::ivec bin2int::process(const itpp::bvec& ce, const itpp::bmat& x) {
  if (x.rows() != ce.size()) throw sim_exception("bin2int::process - ce.size <> x.rows()", x.rows());
  // An empty chunk arrives as 0 x 0, so the column check below would refuse it.
  if (ce.size() == 0) return itpp::ivec();
  if (symbol_size == 0) throw sim_exception("bin2int::process - symbol_size not set");
  if (x.cols() != symbol_size) throw sim_exception("bin2int::process - x.cols <> symbol_size", x.cols());
  itpp::bvec row(symbol_size);
  // The row is refilled for each sample; with msb_flag set, bits 0 0 0 1 give 1.
  return SCI::run_clocked(ce, output, [&](int i) {
    for (int k = 0; k < symbol_size; ++k) row(k) = x(i, k);
    return itpp::bin2dec(row, msb_flag);
  });
}

}  // namespace SIM
