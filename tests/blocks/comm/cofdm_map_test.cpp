/*
 * Tests the carrier mapper block (type code 35) and the carrier demapper (type code 36), both
 * through the host's `block` wrapper and directly through `SIM::cofdm_map` and `SIM::cofdm_demap`.
 * The mapper turns each enabled input row into one NFFT-wide row of carriers: pilot bits first,
 * then QAM symbols, each placed by its carrier list. The demapper reverses this, taking pilot
 * decisions first and data symbols after them. Disabled rows repeat a held output, and the set
 * codes store rows without calling proc. Several tests also check which check fails first, and
 * what state remains after a refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "blocks/comm/cofdm_map.h"
#include "framework/codes.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"
#include "tests/blocks/comm/ofdm_test_support.h"

using test_host::block;
using test_host::report;
using namespace test_host;
using namespace ofdm_test;

namespace {


// The mapper's QAM point for symbol d at size M: IT++'s point times the default scale.
std::complex<double> q(int d, int M = 4) {
  // The reference constellation comes from IT++ at the same size, so only the scale below is the
  // mapper's own.
  itpp::QAM ref(M);
  // One scale is used for size 4 and another for any other size; only the default size 4 is ever
  // passed in this file.
  const double s = M == 4 ? 0.7071067811865476 : 0.7905694150420949;
  return s * ref.get_symbols()(d);
}

// proc takes matrices, so each test row vector is wrapped as a 1 x size matrix.
itpp::imat row_of(const itpp::ivec& v) {
  itpp::imat m(1, v.size());
  m.set_row(0, v);
  return m;
}

}  // namespace

// Checks the defaults: 256 data carriers, QAM size 4 and no pilots, so a single 256-symbol row
// fills every carrier.
TEST(CofdmMap, FreshMapperAndDemapperCarryEverySymbol) {
  block map(SCI_BLOCK_COFDM_MAP), demap(SCI_BLOCK_COFDM_DEMAP);
  EXPECT_EQ(map.get(SCI_TYPE)->get_int(), 35);
  EXPECT_EQ(demap.get(SCI_TYPE)->get_int(), 36);
  itpp::ivec s(256);
  // The pattern cycles 1, 2, 3, 0 (k = 0 gives 1, k = 3 gives 0), so every QAM symbol appears at
  // each position.
  for (int k = 0; k < 256; ++k) s(k) = (k * 5 + 1) % 4;
  const itpp::cmat y = map.proc(itpp::bvec("1"), row_of(s))->get_cmat();
  ASSERT_EQ(y.cols(), 256);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(y(0, k), q(s(k)));
  // Both the output code and the carriers code read back the last row the mapper built.
  EXPECT_EQ(map.get(SCI_OUTPUT)->get_cvec(), y.get_row(0));
  EXPECT_EQ(map.get(SCI_COFDM_CARRIERS)->get_cvec(), y.get_row(0));
  EXPECT_EQ(demap.proc(itpp::bvec("1"), y)->get_imat().get_row(0), s);
}

// Each case sets NFFT 8 and traces the input: the first pilots.size() entries are pilot bits, the
// rest are data symbols in list order.
TEST(CofdmMap, LayoutAndPrecedence) {
  struct row {
    const char* what;
    const char* data;
    const char* pilots;  // "" for none
    const char* zero;
    const char* input;
    std::vector<std::complex<double>> carriers;
  };
  // In case one, bits 1 and 0 put +0.5 and -0.5 on carriers 0 and 4, and zeroing clears carrier
  // 5's q(3). Case two has no pilots, so zeroing is skipped. In case three, carrier 2's pilot
  // overrides its data point.
  const row rows[] = {
      {"pilots, then zeros over data and pilots", "1 2 3 5", "0 4", "5 7", "1 0 0 1 2 3",
       {0.5, q(0), q(1), q(2), -0.5, 0.0, 0.0, 0.0}},
      {"no pilots: no zeroing, carrier 5 keeps its data", "1 2 3 5", "", "5 7", "0 1 2 3",
       {0.0, q(0), q(1), q(2), 0.0, q(3), 0.0, 0.0}},
      {"a carrier in both lists carries the pilot", "0 1 2 3", "2", "7", "1 3 3 3 3",
       {q(3), q(3), 0.5, q(3), 0.0, 0.0, 0.0, 0.0}},
  };
  for (const row& r : rows) {
    block map(SCI_BLOCK_COFDM_MAP);
    map.set(SCI_COFDM_NFFT, 8);
    map.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec(r.data));
    // An empty pilot field means the pilot list is left at its default rather than set to an empty
    // vector.
    if (*r.pilots) map.set(SCI_COFDM_PILOTS_CARRIERS, itpp::ivec(r.pilots));
    map.set(SCI_COFDM_ZERO_CARRIERS, itpp::ivec(r.zero));
    const itpp::cvec got = map.proc(itpp::bvec("1"), row_of(itpp::ivec(r.input)))->get_cmat().get_row(0);
    ASSERT_EQ(got.size(), 8) << r.what;
    for (int k = 0; k < 8; ++k) EXPECT_EQ(got(k), r.carriers[k]) << r.what << ", carrier " << k;
  }
}

// Setting data fills the data carriers at once: c(2) keeps q(1) although 2 is in the zero list,
// because zeroing waits for the pilots to be set.
TEST(CofdmMap, SetCodesBuildARowWithoutProc) {
  block map(SCI_BLOCK_COFDM_MAP);
  map.set(SCI_COFDM_NFFT, 8);
  map.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("1 2"));
  map.set(SCI_COFDM_PILOTS_CARRIERS, itpp::ivec("0"));
  map.set(SCI_COFDM_ZERO_CARRIERS, itpp::ivec("2"));
  map.set(SCI_COFDM_PILOT_LEVEL, 2.0);
  map.set(SCI_COFDM_DATA, itpp::ivec("3 1"));
  itpp::cvec c = map.get(SCI_COFDM_CARRIERS)->get_cvec();
  EXPECT_EQ(c(1), q(3));
  EXPECT_EQ(c(2), q(1));
  // Bit 0 gives minus the pilot level (-2). Setting the pilots also applies the zero list, which
  // clears carrier 2.
  map.set(SCI_COFDM_PILOTS, itpp::bvec("0"));
  c = map.get(SCI_COFDM_CARRIERS)->get_cvec();
  EXPECT_EQ(c(0), std::complex<double>(-2.0, 0.0));
  EXPECT_EQ(c(2), std::complex<double>(0.0, 0.0));
  map.set(SCI_COFDM_PILOTS, itpp::bvec("1"));
  // The output code shows the same row: bit 1 now gives +2 on carrier 0.
  EXPECT_EQ(map.get(SCI_OUTPUT)->get_cvec()(0), std::complex<double>(2.0, 0.0));
}

// Pilot decisions depend only on the real part. 0, -0.0 and 1e-9 decide 1, while -1e-9 decides 0,
// even though its imaginary part is 1.
TEST(CofdmMap, PilotDecisions) {
  block demap(SCI_BLOCK_COFDM_DEMAP);
  demap.set(SCI_COFDM_NFFT, 4);
  demap.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("0"));
  demap.set(SCI_COFDM_PILOTS_CARRIERS, itpp::ivec("0 1 2 3"));
  itpp::cvec c(4);
  c(0) = 0.0;
  c(1) = std::complex<double>(-0.0, 5.0);
  c(2) = 1e-9;
  c(3) = std::complex<double>(-1e-9, 1.0);
  demap.set(SCI_COFDM_CARRIERS, c);
  EXPECT_EQ(demap.get(SCI_COFDM_PILOTS)->get_bvec(), itpp::bvec("1 1 1 0"));
  // A NaN real part decides 0, the same way as a negative one.
  c(0) = std::complex<double>(NAN, 0.0);
  demap.set(SCI_COFDM_CARRIERS, c);
  EXPECT_EQ(demap.get(SCI_COFDM_PILOTS)->get_bvec()(0), itpp::bin(0));
}

// Carrier mapper -> OFDM modulator -> OFDM demodulator -> carrier demapper.
TEST(CofdmMap, ChainReturnsPilotsAndData) {
  // Both a positive and a negative pilot level are run through all four blocks with NFFT 64.
  for (double level : {0.5, -0.75}) {
    block map(SCI_BLOCK_COFDM_MAP), mod(SCI_BLOCK_COFDM_MOD), dem(SCI_BLOCK_COFDM_DEM), demap(SCI_BLOCK_COFDM_DEMAP);
    for (block* b : {&map, &mod, &dem, &demap}) b->set(SCI_COFDM_NFFT, 64);
    const itpp::ivec pilots("0 10 20 30 40 52 60"), zero("61 62 63");
    itpp::ivec data;  // every other carrier below 61
    // Skipping multiples of 10 and 52 leaves 54 data carriers, so each row has 7 + 54 = 61
    // entries. Carrier 50 is in no list.
    for (int k = 1; k < 61; ++k)
      if (k % 10 != 0 && k != 52) data = itpp::concat(data, k);
    for (block* b : {&map, &demap}) {
      // Both ends must agree on the 16-point QAM and on the three lists, or the demapper would
      // read the wrong carriers.
      b->set(SCI_COFDM_QAM_SIZE, 16);
      b->set(SCI_COFDM_DATA_CARRIERS, data);
      b->set(SCI_COFDM_PILOTS_CARRIERS, pilots);
      b->set(SCI_COFDM_ZERO_CARRIERS, zero);
    }
    map.set(SCI_COFDM_PILOT_LEVEL, level);
    const int n = 5, w = pilots.size() + data.size();
    itpp::imat x(n, w);
    const itpp::bvec bits = test_host::random_bits(n * pilots.size(), 9);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < w; ++k) x(i, k) = k < pilots.size() ? int(bits(i * pilots.size() + k)) : (i * 7 + k) % 16;
    const itpp::bvec ce = itpp::ones_b(n);
    // The calls nest from the inside out: map, mod, dem, demap, each fed the same all-ones enable
    // vector.
    const itpp::imat back =
        demap.proc(ce, dem.proc(ce, mod.proc(ce, map.proc(ce, x)->get_cmat())->get_cmat())->get_cmat())->get_imat();
    ASSERT_EQ(back.cols(), w);
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < w; ++k) {
        const bool pilot = k < pilots.size();
        // A negative pilot level inverts the bits the demapper decides.
        const int expected = pilot && level < 0 ? 1 - x(i, k) : x(i, k);
        EXPECT_EQ(back(i, k), expected) << "level " << level << " row " << i << " col " << k;
      }
    }
  }
}

// For each setter, indices must lie in [0, NFFT). With the default NFFT of 256, 0..255 is exactly
// accepted.
TEST(CofdmMap, ListChecks) {
  struct setter {
    int type, code;
    const char *size, *min, *max;
  };
  const setter setters[] = {
      {35, SCI_COFDM_DATA_CARRIERS, "cofdm_map::set_data_carriers - bad dcindx.size() > NFFT=",
       "cofdm_map::set_data_carriers - min(dcindx) <  0 ", "cofdm_map::set_data_carriers - max(dcindx) > NFFT="},
      {35, SCI_COFDM_PILOTS_CARRIERS, "cofdm_map::set_pilots_carriers - bad pcindx.size() > NFFT=",
       "cofdm_map::set_pilots_carriers - min(dcindx) <  0 ", "cofdm_map::set_pilots_carriers - max(pcindx) > NFFT="},
      {35, SCI_COFDM_ZERO_CARRIERS, "cofdm_map::set_zero_carriers - bad zcindx.size() > NFFT=",
       "cofdm_map::set_zero_carriers - min(zcindx) <  0 ", "cofdm_map::set_zero_carriers - max(zcindx) > NFFT="},
      {36, SCI_COFDM_DATA_CARRIERS, "cofdm_demap::set_data_carriers - bad dcindx.size() > NFFT=",
       "cofdm_demap::set_data_carriers - min(dcindx) <  0 ", "cofdm_demap::set_data_carriers - max(dcindx) > NFFT="},
      {36, SCI_COFDM_PILOTS_CARRIERS, "cofdm_demap::set_pilots_carriers - bad pcindx.size() > NFFT=",
       "cofdm_demap::set_pilots_carriers - min(dcindx) <  0 ",
       "cofdm_demap::set_pilots_carriers - max(pcindx) > NFFT="},
      {36, SCI_COFDM_ZERO_CARRIERS, "cofdm_demap::set_zero_carriers - bad zcindx.size() > NFFT=",
       "cofdm_demap::set_zero_carriers - min(zcindx) <  0 ", "cofdm_demap::set_zero_carriers - max(zcindx) > NFFT="},
  };
  // Each call builds fresh objects, so a refused setter cannot leave state behind for the next
  // call.
  auto call = [](int type, int code, const itpp::ivec& c) {
    SIM::cofdm_map map;
    SIM::cofdm_demap demap;
    if (type == 35) {
      if (code == SCI_COFDM_DATA_CARRIERS) map.set_data_carriers(c);
      if (code == SCI_COFDM_PILOTS_CARRIERS) map.set_pilots_carriers(c);
      if (code == SCI_COFDM_ZERO_CARRIERS) map.set_zero_carriers(c);
    } else {
      if (code == SCI_COFDM_DATA_CARRIERS) demap.set_data_carriers(c);
      if (code == SCI_COFDM_PILOTS_CARRIERS) demap.set_pilots_carriers(c);
      if (code == SCI_COFDM_ZERO_CARRIERS) demap.set_zero_carriers(c);
    }
  };
  const itpp::ivec all = itpp::linspace_fixed_step(0, 255, 1);
  for (const setter& s : setters) {
    call(s.type, s.code, all);  // exactly NFFT entries
    // With 257 entries, the size check reports NFFT (256) as its info.
    expect_sim([&] { call(s.type, s.code, itpp::concat(all, 0)); }, s.size, 256);
    // Index 256 equals NFFT and is refused by the max check, so the bound is exclusive.
    expect_sim([&] { call(s.type, s.code, itpp::ivec("3 256")); }, s.max, 256);
    expect_sim([&] { call(s.type, s.code, itpp::ivec("-1 3")); }, s.min, 0);
    // An empty list is refused, but no message text is fixed for it.
    EXPECT_THROW(call(s.type, s.code, itpp::ivec()), sim_exception);
    // Two faults at once: the checks run in the order size, min, max.
    expect_sim([&] { call(s.type, s.code, itpp::concat(all, -1)); }, s.size, 256);
    // Here both min and max fail, and min is reported with info 0.
    expect_sim([&] { call(s.type, s.code, itpp::ivec("-1 256")); }, s.min, 0);

    // Through the host: refused, and the list in force stays.
    block b(s.type);
    b.set(SCI_COFDM_NFFT, 8);
    b.set(s.code, itpp::ivec("1 2"));
    // The host reports every refusal with the same set_crash text; index 8 fails at NFFT 8.
    EXPECT_EQ(b.try_set(s.code, itpp::ivec()).text, set_crash);
    EXPECT_EQ(b.try_set(s.code, itpp::ivec("8")).text, set_crash);
  }
  // The data list in force after refusals still sets the row width.
  block map(SCI_BLOCK_COFDM_MAP);
  map.set(SCI_COFDM_NFFT, 8);
  map.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("1 2"));
  // A flag of -1 marks the refusal, and the width check below proves "1 2" is still in force.
  EXPECT_EQ(map.try_set(SCI_COFDM_DATA_CARRIERS, itpp::ivec()).flag, -1);
  // Two data carriers and no pilots give a 2-column input and one 8-carrier output row.
  EXPECT_EQ(map.proc(itpp::bvec("1"), itpp::imat("1 2"))->get_cols(), 8);
}

// Each expected info is the mismatched count: 3 columns, 1 row, 272 columns, 2 rows, and the 256
// or 0 list sizes that the data and pilots must match.
TEST(CofdmMap, Errors) {
  SIM::cofdm_map map;
  SIM::cofdm_demap demap;
  expect_sim([&] { map.process(itpp::bvec("1"), itpp::imat("0 1 2")); },
             "cofdm_map::process - x.cols <> pilots_carriers.length() + data_carriers.length() ", 3);
  expect_sim([&] { map.process(itpp::bvec("1 1"), itpp::zeros_i(1, 256)); }, "cofdm_map::process - ce.size <> x.rows",
             1);
  expect_sim([&] { demap.process(itpp::bvec("1"), itpp::zeros_c(1, 272)); }, "cofdm_demap::process - x.cols <> NFFT ",
             272);
  expect_sim([&] { demap.process(itpp::bvec("1"), itpp::zeros_c(2, 256)); },
             "cofdm_demap::process - ce.size <> x.rows", 2);
  expect_sim([&] { map.set_data(itpp::zeros_i(255)); }, "cofdm_map::set_data - x.size() <> data_carriers.size()=",
             256);
  expect_sim([&] { map.set_pilots(itpp::bvec("1")); }, "cofdm_map::set_pilots - x.size() <> pilots_carriers.size()=",
             0);
  expect_sim([&] { demap.set_carriers(itpp::zeros_c(100)); },
             "cofdm_demap::set_carriers - bad size  <> NFFT c.size() = ", 100);
  expect_sim([&] { map.set_NFFT(-1); }, "cofdm_map::set_NFFT - bad size", -1);
  expect_sim([&] { demap.set_NFFT(-2); }, "cofdm_demap::set_NFFT - bad size", -2);
  // QAM size 8 is refused by the mapper and size 2 by the demapper.
  expect_sim([&] { map.set_qam_size(8); }, "qam_mod.set_size - bad size", 8);
  expect_sim([&] { demap.set_qam_size(2); }, "qam_dem.set_size - bad size", 2);

  // A fresh demapper decides its 256 zero carriers alike and has no pilots.
  const itpp::ivec d = demap.get_data();
  EXPECT_EQ(d.size(), 256);
  // The fresh demapper holds 256 equal decisions; the test compares against the first one rather
  // than fixing its value.
  EXPECT_EQ(d, itpp::ivec(256) = d(0));
  EXPECT_EQ(demap.get_pilots().size(), 0);

  // Pilot entries are bits: 2 fails as the bit conversion does.
  block b(SCI_BLOCK_COFDM_MAP);
  b.set(SCI_COFDM_NFFT, 4);
  b.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("1"));
  b.set(SCI_COFDM_PILOTS_CARRIERS, itpp::ivec("0"));
  // The pilot column holds 2, which is not a bit.
  EXPECT_EQ(b.try_proc(itpp::bvec("1"), itpp::imat("2 0")).text, proc_crash);
  // With QAM size 4, symbols run 0..3, so 4 is refused.
  EXPECT_EQ(b.try_proc(itpp::bvec("1"), itpp::imat("1 4")).text, proc_crash);  // no such QAM symbol
}

// Lists outlive a lowered NFFT; the carrier accesses past it must fail, not touch memory.
TEST(CofdmMap, CarrierAccessPastALoweredNfft) {
  struct row {
    int type, list;
    const char* what;
  };
  // Each list gets an index of 200 while NFFT is still the default 256, then NFFT is lowered to 8.
  // The demapper's zero list is not among the cases.
  for (const row& r : {row{35, SCI_COFDM_DATA_CARRIERS, "map data"}, row{35, SCI_COFDM_PILOTS_CARRIERS, "map pilots"},
                       row{35, SCI_COFDM_ZERO_CARRIERS, "map zero"}, row{36, SCI_COFDM_DATA_CARRIERS, "demap data"},
                       row{36, SCI_COFDM_PILOTS_CARRIERS, "demap pilots"}}) {
    block b(r.type);
    b.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("0"));
    b.set(SCI_COFDM_PILOTS_CARRIERS, itpp::ivec("1"));
    b.set(r.list, itpp::ivec("1 200"));
    b.set(SCI_COFDM_NFFT, 8);
    // The input width follows the list sizes, so the row passes the width check and reaches the
    // carrier access.
    const int pilots = r.list == SCI_COFDM_PILOTS_CARRIERS ? 2 : 1, data = r.list == SCI_COFDM_DATA_CARRIERS ? 2 : 1;
    report rep = r.type == 35 ? b.try_proc(itpp::bvec("1"), itpp::zeros_i(1, pilots + data))
                              : b.try_proc(itpp::bvec("1"), itpp::zeros_c(1, 8));
    EXPECT_EQ(rep.flag, -1) << r.what;
    EXPECT_EQ(rep.text, proc_crash) << r.what;
  }
  // The demapper's stored carriers keep their length; reading them with a lowered NFFT
  // stays inside them.
  block demap(SCI_BLOCK_COFDM_DEMAP);
  demap.set(SCI_COFDM_NFFT, 8);
  // After NFFT is lowered, the data decision still returns 256 entries from the stored carriers.
  EXPECT_EQ(demap.get(SCI_COFDM_DATA)->get_rows(), 256);
  demap.set(SCI_COFDM_CARRIERS, itpp::zeros_c(8));
  // Once 8 carriers are stored, the untouched default data list reaches past them and the get is
  // refused.
  EXPECT_EQ(demap.try_get(SCI_COFDM_DATA).text, get_crash);
}

TEST(CofdmMap, DemapperRowsAndHeldOutput) {
  block demap(SCI_BLOCK_COFDM_DEMAP);
  demap.set(SCI_COFDM_NFFT, 8);
  demap.set(SCI_COFDM_PILOTS_CARRIERS, itpp::ivec("0 4"));
  demap.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("1 2 3"));
  // Held output still has NFFT elements: a disabled row cannot be written.
  EXPECT_EQ(demap.try_proc(itpp::bvec("0"), itpp::zeros_c(1, 8)).text, proc_crash);
  itpp::cmat x(2, 8);
  x.zeros();
  x(0, 0) = 1;
  x(0, 4) = -1;
  x(0, 1) = q(3);
  x(0, 2) = q(2);
  x(0, 3) = q(1);
  const itpp::imat y = demap.proc(itpp::bvec("1 0"), x)->get_imat();
  // Pilot values 1 and -1 decide 1 and 0, and the data decide 3 2 1. The disabled second row
  // repeats the first.
  EXPECT_EQ(y, itpp::imat("1 0 3 2 1; 1 0 3 2 1"));
  EXPECT_EQ(demap.get(SCI_OUTPUT)->get_ivec(), itpp::ivec("1 0 3 2 1"));
  // Pilot level and zero carriers change nothing the demapper returns.
  demap.set(SCI_COFDM_PILOT_LEVEL, -3.0);
  demap.set(SCI_COFDM_ZERO_CARRIERS, itpp::ivec("1 2 3"));
  EXPECT_EQ(demap.proc(itpp::bvec("1"), x.get_rows(0, 0))->get_imat(), itpp::imat("1 0 3 2 1"));
}

// An unknown set gives flag 2 and info 0. SCI_COFDM_CP is unknown to both blocks, and NFFT can be
// set but not read back.
TEST(CofdmMap, UnknownCodes) {
  for (auto [type, name] : {std::pair<int, std::string>{35, "sci_cofdm_map"}, {36, "sci_cofdm_demap"}}) {
    block b(type);
    for (int code : {SCI_TYPE, SCI_OUTPUT, SCI_COFDM_CP, SCI_COFDM_SEL_CARRIERS}) {
      report r = b.try_set(code, 1);
      EXPECT_EQ(r.flag, 2);
      EXPECT_EQ(r.info, 0);
      EXPECT_EQ(r.text, name + "::set - unknown param");
    }
    for (int code : {SCI_COFDM_NFFT, SCI_COFDM_CP, SCI_COFDM_PILOT_LEVEL, SCI_COFDM_DATA_CARRIERS})
      EXPECT_EQ(b.try_get(code).text, name + "::get - unknown param");
    EXPECT_EQ(b.try_exec(SCI_RESET).text, name + "::exec - unknown command");
    // Neither block provides gen, so the base class message comes through.
    EXPECT_EQ(b.try_gen(itpp::bvec("1")).text, "sci_base::gen - should have been overriden");
  }
  block map(SCI_BLOCK_COFDM_MAP), demap(SCI_BLOCK_COFDM_DEMAP);
  EXPECT_EQ(map.try_set(SCI_COFDM_CARRIERS, itpp::zeros_c(256)).text, "sci_cofdm_map::set - unknown param");
  EXPECT_EQ(map.try_get(SCI_COFDM_DATA).text, "sci_cofdm_map::get - unknown param");
  EXPECT_EQ(demap.try_set(SCI_COFDM_DATA, itpp::ivec("1")).text, "sci_cofdm_demap::set - unknown param");
  EXPECT_EQ(demap.try_get(SCI_COFDM_CARRIERS).text, "sci_cofdm_demap::get - unknown param");
}

// Any way of cutting the 14 rows into chunks must give the same mapper rows, demapper rows and
// held output as one whole call.
TEST(CofdmMap, ChunkRule) {
  const int n = 14;
  // The enable pattern is random, so disabled rows fall in varied places, including at chunk
  // edges.
  const itpp::bvec ce = test_host::random_bits(n, 5, 0.6);
  itpp::imat x(n, 6);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 6; ++k) x(i, k) = k < 2 ? (i + k) % 2 : (i * 3 + k) % 4;
  auto run = [&](const std::vector<int>& cuts, itpp::cmat& ym, itpp::imat& yd, itpp::ivec& held) {
    block map(SCI_BLOCK_COFDM_MAP), demap(SCI_BLOCK_COFDM_DEMAP);
    for (block* b : {&map, &demap}) {
      b->set(SCI_COFDM_NFFT, 8);
      b->set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("1 2 3 5"));
      b->set(SCI_COFDM_PILOTS_CARRIERS, itpp::ivec("0 4"));
      b->set(SCI_COFDM_ZERO_CARRIERS, itpp::ivec("7"));
    }
    // Held demapper output of the row width before the first disabled row.
    demap.proc(itpp::bvec("1"), itpp::zeros_c(1, 8));
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      const int a = cuts[k], len = cuts[k + 1] - cuts[k];
      const itpp::cmat part = map.proc(chunk(ce, a, len), chunk(x, a, len))->get_cmat();
      ym = stack(ym, part);
      // The demapper's rows are stacked by chunk alongside the mapper's rows.
      yd = stack(yd, itpp::imat(demap.proc(chunk(ce, a, len), part)->get_imat()));
    }
    held = demap.get(SCI_OUTPUT)->get_ivec();
  };
  itpp::cmat ym;
  itpp::imat yd;
  itpp::ivec held;
  // The cut set {0, n} is one call over all rows and serves as the reference.
  run({0, n}, ym, yd, held);
  for (const std::vector<int>& cuts : cut_sets(n)) {
    itpp::cmat cm;
    itpp::imat cd;
    itpp::ivec ch;
    run(cuts, cm, cd, ch);
    EXPECT_EQ(cm, ym);
    EXPECT_EQ(cd, yd);
    EXPECT_EQ(ch, held);
  }
}

// 4096 rows of 2^20 carriers pass IT++'s int element count: refused before anything is made
// or changed, where the count would otherwise wrap.
TEST(CofdmMap, ResultPastTheElementCountRefused) {
  // 4096 * 2^20 = 2^32 elements, which is past the largest int, 2^31 - 1.
  const int nfft = 1 << 20, rows = 4096;
  SIM::cofdm_map m;
  m.set_NFFT(nfft);
  m.set_data_carriers(itpp::ivec("5"));
  m.set_data(itpp::ivec("3"));
  const itpp::cvec held = m.get_carriers();
  expect_sim([&] { m.process(itpp::ones_b(rows), itpp::zeros_i(rows, 1)); }, "cofdm_map::process - ce.size * NFFT too large",
             rows);
  // The refusal happens before the held carriers are touched.
  EXPECT_TRUE(m.get_carriers() == held);
  // A disabled row repeats the held row, which shows it survived intact.
  EXPECT_EQ(m.process(itpp::zeros_b(1), itpp::zeros_i(1, 1)).get_row(0), held);

  block b(SCI_BLOCK_COFDM_MAP);
  b.set(SCI_COFDM_NFFT, nfft);
  b.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("5"));
  expect_crash(b.try_proc(itpp::ones_b(rows), itpp::zeros_i(rows, 1)), proc_crash);
}

// A refused NFFT stays in the field (the list checks now measure against it) and leaves the
// held row as it was; an accepted one gives the held row NFFT zeros.
TEST(CofdmMap, NfftChangesAndRefusals) {
  SIM::cofdm_map map;
  SIM::cofdm_demap demap;
  // The default data list has 256 entries, so 256 symbols fit.
  map.set_data(itpp::zeros_i(256) + 1);
  demap.process(itpp::bvec("1"), itpp::ones_c(1, 256));
  const itpp::cvec map_held = map.get_carriers();
  const itpp::ivec demap_held = demap.get_output();
  expect_sim([&] { map.set_NFFT(-1); }, "cofdm_map::set_NFFT - bad size", -1);
  expect_sim([&] { demap.set_NFFT(-1); }, "cofdm_demap::set_NFFT - bad size", -1);
  EXPECT_EQ(map.get_carriers(), map_held);
  EXPECT_EQ(demap.get_output(), demap_held);
  // The refused NFFT of -1 is still in the field: a 1-entry list exceeds it, and -1 is reported as
  // the info.
  expect_sim([&] { map.set_data_carriers(itpp::ivec("0")); }, "cofdm_map::set_data_carriers - bad dcindx.size() > NFFT=",
             -1);
  expect_sim([&] { demap.set_pilots_carriers(itpp::ivec("0")); },
             "cofdm_demap::set_pilots_carriers - bad pcindx.size() > NFFT=", -1);

  block m(SCI_BLOCK_COFDM_MAP), d(SCI_BLOCK_COFDM_DEMAP);
  m.set(SCI_COFDM_NFFT, 8);
  d.set(SCI_COFDM_NFFT, 8);
  // An accepted NFFT resets both held outputs to NFFT zeros.
  EXPECT_EQ(m.get(SCI_OUTPUT)->get_cvec(), itpp::zeros_c(8));
  EXPECT_EQ(d.get(SCI_OUTPUT)->get_ivec(), itpp::zeros_i(8));
}

// An enabled row becomes the demapper's stored carriers: the data and pilot codes decide
// from it after the call, whatever the disabled rows after it held.
TEST(CofdmMap, DemapperStoresTheLastEnabledRow) {
  block demap(SCI_BLOCK_COFDM_DEMAP);
  demap.set(SCI_COFDM_NFFT, 8);
  // The pilot and data lists are not sorted, so decisions follow list order: carrier 6 first, then
  // carrier 0.
  demap.set(SCI_COFDM_PILOTS_CARRIERS, itpp::ivec("6 0"));
  demap.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("5 1"));
  itpp::cmat x = itpp::zeros_c(2, 8);
  x(0, 6) = -0.5;
  x(0, 0) = 0.5;
  x(0, 5) = q(2);
  x(0, 1) = q(1);
  x(1, 6) = 0.5;  // a disabled row: never stored
  x(1, 5) = q(3);
  demap.proc(itpp::bvec("1 0"), x);
  // Carrier 6 is -0.5, deciding 0, and carrier 0 is 0.5, deciding 1. The disabled row's +0.5 on
  // carrier 6 is ignored.
  EXPECT_EQ(demap.get(SCI_COFDM_PILOTS)->get_bvec(), itpp::bvec("0 1"));
  EXPECT_EQ(demap.get(SCI_COFDM_DATA)->get_ivec(), itpp::ivec("2 1"));
}

// Every data row starts from a cleared row: a carrier that left the data list holds 0, not the
// point an earlier row put there.
TEST(CofdmMap, EachDataRowStartsCleared) {
  block map(SCI_BLOCK_COFDM_MAP);
  map.set(SCI_COFDM_NFFT, 4);
  map.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("1 2"));
  map.set(SCI_COFDM_DATA, itpp::ivec("3 2"));
  // Moving the data list to carrier 3 must leave carriers 1 and 2 at 0, not at q(3) and q(2).
  map.set(SCI_COFDM_DATA_CARRIERS, itpp::ivec("3"));
  map.set(SCI_COFDM_DATA, itpp::ivec("1"));
  itpp::cvec want = itpp::zeros_c(4);
  want(3) = q(1);
  EXPECT_EQ(map.get(SCI_COFDM_CARRIERS)->get_cvec(), want);

  // The same through proc, the pilot moved between two rows.
  map.set(SCI_COFDM_PILOTS_CARRIERS, itpp::ivec("0"));
  // This row puts pilot bit 1 on carrier 0 and symbol 2 on carrier 3.
  map.proc(itpp::bvec("1"), itpp::imat("1 2"));
  map.set(SCI_COFDM_PILOTS_CARRIERS, itpp::ivec("2"));
  want = itpp::zeros_c(4);
  // Bit 0 with the default level gives -0.5 on carrier 2. Carrier 0 has left the pilot list and is
  // cleared.
  want(2) = -0.5;
  want(3) = q(0);
  EXPECT_EQ(map.proc(itpp::bvec("1"), itpp::imat("0 0"))->get_cmat().get_row(0), want);
}

// An NFFT of 0 is a size IT++ makes: accepted by the three list blocks. A fresh demapper
// holds a row of NFFT entries, so a disabled first row is written.
TEST(CofdmMap, SizesAtTheirLimits) {
  // The list blocks accept NFFT 0 with flag 0.
  for (int type : {SCI_BLOCK_COFDM_MAP, SCI_BLOCK_COFDM_DEMAP, SCI_BLOCK_COFDM_SEL}) {
    block b(type);
    EXPECT_EQ(b.try_set(SCI_COFDM_NFFT, 0).flag, 0) << type;
  }
  block demap(SCI_BLOCK_COFDM_DEMAP);
  EXPECT_EQ(demap.get(SCI_OUTPUT)->get_ivec().size(), 256);
  // The default width is 256 data carriers and no pilots, which matches the 256 held entries, so
  // the disabled row is written.
  EXPECT_EQ(demap.proc(itpp::bvec("0"), itpp::zeros_c(1, 256))->get_imat().cols(), 256);
}
