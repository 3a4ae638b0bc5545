#include "blocks/comm/bin_int.h"

#include "framework/wrapper_support.h"

namespace SIM {

void int2bin::set_symbol_size(int w) {
  if (w <= 0) throw sim_exception("int2bin.set_symbol_size - not in range [ >0 ]", w);
  symbol_size = w;
  output = itpp::zeros_b(w);
}

int int2bin::get_symbol_size() const {
  if (symbol_size == 0) throw sim_exception("int2bin.get_symbol_size - symbol_size not set");
  return symbol_size;
}

itpp::bmat int2bin::process(const itpp::bvec& ce, const itpp::ivec& x) {
  if (x.size() != ce.size()) throw sim_exception("int2bin::process - ce.size <> x.rows()", x.size());
  if (symbol_size == 0) throw sim_exception("int2bin::process - symbol_size not set");
  return SCI::run_clocked_rows(ce, symbol_size, output, [&](int i) {
    itpp::bvec row = itpp::dec2bin(symbol_size, x(i));
    return msb_flag ? row : itpp::reverse(row);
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
  if (symbol_size == 0) throw sim_exception("bin2int::process - symbol_size not set");
  if (x.cols() != symbol_size) throw sim_exception("bin2int::process - x.cols <> symbol_size", x.cols());
  itpp::bvec row(symbol_size);
  return SCI::run_clocked(ce, output, [&](int i) {
    for (int k = 0; k < symbol_size; ++k) row(k) = x(i, k);
    return itpp::bin2dec(row, msb_flag);
  });
}

}  // namespace SIM
