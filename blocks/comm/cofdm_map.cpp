/*
 * The mapper turns each enabled row of integers into NFFT carrier values: pilot bits go to the
 * pilot carriers at plus or minus pilot_level, data goes through the QAM block onto the data
 * carriers, and listed zero carriers are cleared. The demapper reverses this, deciding data by the
 * QAM block and pilots by the sign of the real part. Both hold their last result, so rows whose ce
 * is 0 repeat it. Carrier lists are checked against the NFFT in force when they are set.
 */
#include "blocks/comm/cofdm_map.h"

#include "framework/values.h"
#include "framework/wrapper_support.h"

namespace SIM {

// The checks run in order: length, emptiness, smallest index, largest index. With NFFT = 4 the
// list {0,4} passes the first three and fails the last with info 4. Repeated indices pass.
void check_carrier_list(const itpp::ivec& c, int NFFT, const carrier_list_texts& t) {
  if (c.size() > NFFT) throw sim_exception(t.size, NFFT);
  if (c.size() == 0) throw sim_exception(t.empty, 0);
  if (itpp::min(c) < 0) throw sim_exception(t.min, 0);
  if (itpp::max(c) >= NFFT) throw sim_exception(t.max, NFFT);
}

namespace {

// One set of texts per setter, so a refusal names the block and setter it came from.
const carrier_list_texts map_data = {"cofdm_map::set_data_carriers - bad dcindx.size() > NFFT=",
                                     "cofdm_map::set_data_carriers - empty dcindx",
                                     "cofdm_map::set_data_carriers - min(dcindx) <  0 ",
                                     "cofdm_map::set_data_carriers - max(dcindx) > NFFT="};
const carrier_list_texts map_pilots = {"cofdm_map::set_pilots_carriers - bad pcindx.size() > NFFT=",
                                       "cofdm_map::set_pilots_carriers - empty pcindx",
                                       "cofdm_map::set_pilots_carriers - min(dcindx) <  0 ",
                                       "cofdm_map::set_pilots_carriers - max(pcindx) > NFFT="};
const carrier_list_texts map_zero = {"cofdm_map::set_zero_carriers - bad zcindx.size() > NFFT=",
                                     "cofdm_map::set_zero_carriers - empty zcindx",
                                     "cofdm_map::set_zero_carriers - min(zcindx) <  0 ",
                                     "cofdm_map::set_zero_carriers - max(zcindx) > NFFT="};
const carrier_list_texts demap_data = {"cofdm_demap::set_data_carriers - bad dcindx.size() > NFFT=",
                                       "cofdm_demap::set_data_carriers - empty dcindx",
                                       "cofdm_demap::set_data_carriers - min(dcindx) <  0 ",
                                       "cofdm_demap::set_data_carriers - max(dcindx) > NFFT="};
const carrier_list_texts demap_pilots = {"cofdm_demap::set_pilots_carriers - bad pcindx.size() > NFFT=",
                                         "cofdm_demap::set_pilots_carriers - empty pcindx",
                                         "cofdm_demap::set_pilots_carriers - min(dcindx) <  0 ",
                                         "cofdm_demap::set_pilots_carriers - max(pcindx) > NFFT="};
const carrier_list_texts demap_zero = {"cofdm_demap::set_zero_carriers - bad zcindx.size() > NFFT=",
                                       "cofdm_demap::set_zero_carriers - empty zcindx",
                                       "cofdm_demap::set_zero_carriers - min(zcindx) <  0 ",
                                       "cofdm_demap::set_zero_carriers - max(zcindx) > NFFT="};

}  // namespace

// ---- mapper

cofdm_map::cofdm_map() : NFFT(256), pilot_level(0.5) {
  qam.set_size(4);
  carriers = itpp::zeros_c(NFFT);
  // By default every index 0 .. NFFT-1 is a data carrier, so with no pilots a row needs NFFT
  // columns.
  data_carriers = itpp::linspace_fixed_step(0, NFFT - 1, 1);
}

void cofdm_map::set_NFFT(int n) {
  NFFT = n;
  if (n < 0) throw sim_exception("cofdm_map::set_NFFT - bad size", n);
  // Only the carriers are reset; lists stored before keep their indices.
  carriers = itpp::zeros_c(n);
}

void cofdm_map::set_data_carriers(const itpp::ivec& c) {
  check_carrier_list(c, NFFT, map_data);
  data_carriers = c;
}

void cofdm_map::set_pilots_carriers(const itpp::ivec& c) {
  check_carrier_list(c, NFFT, map_pilots);
  pilots_carriers = c;
}

void cofdm_map::set_zero_carriers(const itpp::ivec& c) {
  check_carrier_list(c, NFFT, map_zero);
  zero_carriers = c;
}

void cofdm_map::set_data(const itpp::ivec& x) {
  if (x.size() != data_carriers.size())
    throw sim_exception("cofdm_map::set_data - x.size() <> data_carriers.size()=", data_carriers.size());
  // Every carrier is cleared first, so pilots and zero carriers are 0 until set_pilots writes them
  // again.
  carriers = cleared_row(NFFT);
  const itpp::cvec points = qam.process(itpp::bvec(itpp::ones_b(x.size())), x);
  for (int i = 0; i < x.size(); ++i) element(carriers, data_carriers(i)) = points(i);
}

void cofdm_map::set_pilots(const itpp::bvec& x) {
  if (x.size() != pilots_carriers.size())
    throw sim_exception("cofdm_map::set_pilots - x.size() <> pilots_carriers.size()=", pilots_carriers.size());
  // A pilot bit of 1 becomes +pilot_level and 0 becomes -pilot_level, which is ±0.5 by default.
  const std::complex<double> one(pilot_level, 0.0), zero_bit(-pilot_level, 0.0);
  for (int i = 0; i < x.size(); ++i) element(carriers, pilots_carriers(i)) = x(i) == itpp::bin(1) ? one : zero_bit;
  // Zero carriers are written after the pilots, so an index in both lists ends up 0.
  for (int i = 0; i < zero_carriers.size(); ++i) element(carriers, zero_carriers(i)) = std::complex<double>(0.0, 0.0);
}

// A row of x holds the pilot bits in its first npc columns and the data in its last ndc. With npc
// = 2 and ndc = 3, the row 1,0,5,2,7 gives pilots 1,0 and data 5,2,7. The width is summed in long
// long so that large lists cannot wrap.
itpp::cmat cofdm_map::process(const itpp::bvec& ce, const itpp::imat& x) {
  const int ndc = data_carriers.size(), npc = pilots_carriers.size();
  if (x.rows() != ce.size()) throw sim_exception("cofdm_map::process - ce.size <> x.rows", x.rows());
  if (wrong_width(x.rows(), x.cols(), static_cast<long long>(npc) + ndc))
    throw sim_exception("cofdm_map::process - x.cols <> pilots_carriers.length() + data_carriers.length() ",
                        x.cols());
  itpp::cmat y = new_rows<std::complex<double>>(ce.size(), NFFT, "cofdm_map::process - ce.size * NFFT too large");
  // One bit vector, reused for every enabled row.
  itpp::bvec bits(npc);
  for (int i = 0; i < ce.size(); ++i) {
    if (ce(i) == itpp::bin(1)) {
      const itpp::ivec row = x.get_row(i);
      set_data(row.right(ndc));
      // With no pilots set_pilots is skipped, since set_data has already cleared every carrier
      // outside the data list.
      if (npc > 0) {
        // Only 0 and 1 are bits; anything else fails as IT++'s bit conversion does.
        for (int k = 0; k < npc; ++k) bits(k) = SCI::to_bit(row(k));
        set_pilots(bits);
      }
    }
    SCI::set_output_row(y, i, carriers);
  }
  return y;
}

// ---- demapper

cofdm_demap::cofdm_demap() : NFFT(256), pilot_level(0.5) {
  qam.set_size(4);
  carriers = itpp::zeros_c(NFFT);
  // Matches the default width npc + ndc = 0 + NFFT until the first enabled row replaces it.
  output = itpp::zeros_i(NFFT);
  data_carriers = itpp::linspace_fixed_step(0, NFFT - 1, 1);
}

void cofdm_demap::set_NFFT(int n) {
  NFFT = n;
  if (n < 0) throw sim_exception("cofdm_demap::set_NFFT - bad size", n);
  // Only the held output is reset; carriers and lists stay as they were.
  output = itpp::zeros_i(n);
}

void cofdm_demap::set_data_carriers(const itpp::ivec& c) {
  check_carrier_list(c, NFFT, demap_data);
  data_carriers = c;
}

void cofdm_demap::set_pilots_carriers(const itpp::ivec& c) {
  check_carrier_list(c, NFFT, demap_pilots);
  pilots_carriers = c;
}

void cofdm_demap::set_zero_carriers(const itpp::ivec& c) {
  check_carrier_list(c, NFFT, demap_zero);
  zero_carriers = c;
}

void cofdm_demap::set_carriers(const itpp::cvec& c) {
  if (c.size() != NFFT) throw sim_exception("cofdm_demap::set_carriers - bad size  <> NFFT c.size() = ", c.size());
  carriers = c;
}

// Writes data_carriers.size() decisions to to, which the caller sizes.
void cofdm_demap::decide_data(int* to) {
  const int* list = data_carriers._data();
  for (int i = 0; i < data_carriers.size(); ++i) to[i] = qam.step(element(carriers, list[i]));
}

void cofdm_demap::decide_pilots(int* to) const {
  const int* list = pilots_carriers._data();
  // -0.0 counts as non-negative (bit 1); NaN fails the comparison (bit 0).
  for (int i = 0; i < pilots_carriers.size(); ++i) to[i] = element(carriers, list[i]).real() >= 0.0 ? 1 : 0;
}

itpp::ivec cofdm_demap::get_data() {
  itpp::ivec d(data_carriers.size());
  decide_data(d._data());
  return d;
}

itpp::bvec cofdm_demap::get_pilots() {
  itpp::ivec bits(pilots_carriers.size());
  decide_pilots(bits._data());
  itpp::bvec b(bits.size());
  // Each decision is 0 or 1 and is written as one byte of the bit vector's storage.
  for (int i = 0; i < b.size(); ++i) SCI::bit_bytes(b._data())[i] = static_cast<unsigned char>(bits._data()[i]);
  return b;
}

itpp::imat cofdm_demap::process(const itpp::bvec& ce, const itpp::cmat& x) {
  // Reads the matrix's rows in place through a column-major row view.
  return process(ce, SCI::columns_of(x));
}

itpp::imat cofdm_demap::process(const itpp::bvec& ce, const SCI::cplx_rows& x) {
  const int ndc = data_carriers.size(), npc = pilots_carriers.size();
  // Result rows are npc + ndc wide, pilot decisions first, which is the layout the mapper takes as
  // input.
  itpp::imat y = new_rows<int>(ce.size(), static_cast<long long>(npc) + ndc,
                               "cofdm_demap::process - ce.size * (npc+ndc) too large");
  if (x.rows != ce.size()) throw sim_exception("cofdm_demap::process - ce.size <> x.rows", x.rows);
  if (wrong_width(x.rows, x.cols, NFFT)) throw sim_exception("cofdm_demap::process - x.cols <> NFFT ", x.cols);
  const int cols = x.cols;
  itpp::ivec decided;  // the row being decided; output takes it only once it is whole
  for (int i = 0; i < ce.size(); ++i) {
    if (SCI::bit_is_set(ce._data()[i])) {
      SCI::size_for_overwrite(carriers, cols);
      const std::complex<double>* from = x.row(i);
      std::complex<double>* to = carriers._data();
      // x.col_step steps from one value of the row to the next in x's storage.
      for (int k = 0; k < cols; ++k) to[k] = from[x.col_step * k];
      SCI::size_for_overwrite(decided, npc + ndc);
      decide_pilots(decided._data());
      // Data decisions follow the npc pilot decisions in the same row.
      decide_data(decided._data() + npc);
      // decided gets the old output's storage back, and size_for_overwrite sizes that storage at
      // the next enabled row.
      SCI::swap_storage(output, decided);
    }
    SCI::set_output_row(y, i, output);
  }
  return y;
}

}  // namespace SIM
