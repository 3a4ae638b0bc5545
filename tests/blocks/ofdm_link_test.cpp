// A whole link without noise: bits -> symbols -> carriers -> OFDM symbols and back.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "blocks/comm/cofdm.h"
#include "blocks/comm/cofdm_map.h"
#include "blocks/comm/cofdm_sel.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"

using namespace test_host;

namespace {

// Builds a clock enable with every one of its n rows enabled, so each stage of the link reads
// every row it is given.
itpp::bvec ones(int n) {
  itpp::bvec ce(n);
  ce.ones();
  return ce;
}

// Carries random bits through bin2int, cofdm_map, cofdm_mod, cofdm_dem, cofdm_demap and int2bin,
// with no noise in between, and expects the same bits and the same carrier contents back.
TEST(OfdmLink, BitsComeBackUnchangedWithoutNoise) {
  const int rows = 6, data_carriers = 48, pilots = 4, bits_per_symbol = 4;
  // 6 OFDM symbols of 48 data carriers give 288 data symbols, and at 4 bits each that is 1152
  // random bits.
  const int symbols = rows * data_carriers;

  // The data carriers are 1 to 48 and the pilots are 50 to 53; the zero list is the one literal
  // shown here.
  itpp::ivec data_list(data_carriers), pilot_list(pilots), zero_list("0 54 55 56 57 58 59 60 61 62 63");
  for (int k = 0; k < data_carriers; ++k) data_list(k) = k + 1;
  for (int k = 0; k < pilots; ++k) pilot_list(k) = 50 + k;

  // Bits to 16-ary symbols.
  itpp::bvec bits = random_bits(symbols * bits_per_symbol, 2024);
  // Row s holds bits 4s to 4s+3, so bin2int, which takes one row per clock-enable row, turns each
  // row into one 16-ary symbol.
  itpp::bmat bit_rows(symbols, bits_per_symbol);
  for (int s = 0; s < symbols; ++s)
    for (int b = 0; b < bits_per_symbol; ++b) bit_rows(s, b) = bits(s * bits_per_symbol + b);
  block to_int(SCI_BLOCK_BIN2INT);
  to_int.set(SCI_SYMBOL_SIZE, bits_per_symbol);
  itpp::ivec data = to_int.proc(ones(symbols), bit_rows)->get_ivec();

  // One OFDM symbol per row: pilot bits, then data symbols.
  itpp::bvec pilot_bits = random_bits(rows * pilots, 7);
  // Each row has 52 columns: the 4 pilot bits as 0 or 1, then that OFDM symbol's 48 data symbols,
  // which are taken in order from the flat symbol list.
  itpp::imat content(rows, pilots + data_carriers);
  for (int r = 0; r < rows; ++r) {
    for (int p = 0; p < pilots; ++p) content(r, p) = pilot_bits(r * pilots + p) == itpp::bin(1);
    for (int d = 0; d < data_carriers; ++d) content(r, pilots + d) = data(r * data_carriers + d);
  }

  // The mapper and the demapper get the same lists, so the demapper reads back exactly the
  // carriers that the mapper filled.
  auto configure_lists = [&](block& b) {
    b.set(SCI_COFDM_NFFT, 64);
    b.set(SCI_COFDM_QAM_SIZE, 16);
    b.set(SCI_COFDM_DATA_CARRIERS, data_list);
    b.set(SCI_COFDM_PILOTS_CARRIERS, pilot_list);
    b.set(SCI_COFDM_ZERO_CARRIERS, zero_list);
  };
  block mapper(SCI_BLOCK_COFDM_MAP), demapper(SCI_BLOCK_COFDM_DEMAP);
  configure_lists(mapper);
  configure_lists(demapper);
  block modulator(SCI_BLOCK_COFDM_MOD), demodulator(SCI_BLOCK_COFDM_DEM);
  for (block* b : {&modulator, &demodulator}) {
    b->set(SCI_COFDM_NFFT, 64);
    b->set(SCI_COFDM_CP, 16);
  }

  itpp::cmat carriers = mapper.proc(ones(rows), content)->get_cmat();
  // One carrier per FFT bin: NFFT is 64.
  ASSERT_EQ(carriers.cols(), 64);
  itpp::cmat samples = modulator.proc(ones(rows), carriers)->get_cmat();
  // Each output row is 64 samples plus a cyclic prefix of 16, which makes 80.
  ASSERT_EQ(samples.cols(), 80);
  itpp::cmat received = demodulator.proc(ones(rows), samples)->get_cmat();
  itpp::imat recovered = demapper.proc(ones(rows), received)->get_imat();
  // The pilot columns must also come back unchanged, not only the data.
  EXPECT_EQ(recovered, content);

  // Data symbols back to bits.
  itpp::ivec recovered_data(symbols);
  // The data symbols are columns 4 to 51 of each row, laid out flat again in the order used to
  // build content.
  for (int r = 0; r < rows; ++r)
    for (int d = 0; d < data_carriers; ++d) recovered_data(r * data_carriers + d) = recovered(r, pilots + d);
  block to_bits(SCI_BLOCK_INT2BIN);
  to_bits.set(SCI_SYMBOL_SIZE, bits_per_symbol);
  EXPECT_EQ(to_bits.proc(ones(symbols), recovered_data)->get_bmat(), bit_rows);
}

}  // namespace

// Both the row count and the column count wrong: the row count is reported, with its info.
TEST(OfdmLink, RowCountCheckedBeforeColumns) {
  // One clock-enable row against an x of 2 rows and 3 columns: both counts are wrong for every
  // block in the list.
  const itpp::bvec ce("1");
  const itpp::cmat x = itpp::zeros_c(2, 3);
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"cofdm_mod::process - ce.size <> x.rows", [&] { SIM::cofdm_mod().process(ce, x); }},
      {"cofdm_dem::process - ce.size <> x.rows", [&] { SIM::cofdm_dem().process(ce, x); }},
      {"cofdm_map::process - ce.size <> x.rows", [&] { SIM::cofdm_map().process(ce, itpp::zeros_i(2, 3)); }},
      {"cofdm_demap::process - ce.size <> x.rows", [&] { SIM::cofdm_demap().process(ce, x); }},
      {"cofdm_sel::process - ce.size <> x.rows", [&] { SIM::cofdm_sel().process(ce, x); }},
  };
  // Each model must report the row message with info 2, which is x's row count, rather than any
  // fault in the columns.
  for (const auto& [text, call] : cases) expect_sim(call, text, 2);
}
