#include <complex>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "blocks/signal/casdec.h"
#include "tests/blocks/signal/stream_checks.h"

using namespace stream_checks;
using test_host::block;
using cplx = std::complex<double>;

namespace {

const itpp::cvec abcdefgh = "1+0.5i 2-1i 3 4+4i 5 6 7-2i 8+1i";
const itpp::bvec all8 = "1 1 1 1 1 1 1 1";

// The two output columns of a result, each as its own list.
struct columns {
  elements signal, clock;
};
columns split_columns(const SCI::sci_var& v) {
  const itpp::cmat m = v.get_cmat();
  EXPECT_EQ(m.cols(), 2);
  return {flatten(itpp::cvec(m.get_col(0))), flatten(itpp::cvec(m.get_col(1)))};
}
elements picks(const itpp::cvec& x, std::initializer_list<int> rows) {
  elements e;
  for (int r : rows) e.push_back(r < 0 ? cplx(0, 0) : x(r));
  return e;
}

// The cascade written out from its description: per cell a delay line (newest first), the
// running sum formed tap by tap, a held output and a modulo-2 count.
class reference_decimator {
 public:
  void set_order(int cells) { cells_.resize(cells), active_ = cells; }
  void set_active(int cells) { active_ = cells; }
  // New taps clear every delay line; counts and held outputs stay.
  void set_taps(const itpp::cvec& taps) {
    for (cell& c : cells_) c.taps = taps, c.state.assign(taps.size(), cplx(0, 0));
  }
  void reset() {
    for (cell& c : cells_) c.count = 0, c.state.assign(c.state.size(), cplx(0, 0));
  }
  // Rows of (signal, clock), as the block returns them.
  elements run(const itpp::bvec& ce, const itpp::cvec& x) {
    elements out;
    for (int i = 0; i < ce.size(); ++i) {
      bool clock = ce(i) == 1;
      cplx value = x(i);
      for (int f = 0; f < active_; ++f) {
        cell& c = cells_[f];
        if (clock) {
          c.state.insert(c.state.begin(), value);
          c.state.pop_back();
          cplx sum(0, 0);
          for (int k = 0; k < c.taps.size(); ++k) {
            const cplx t = c.taps(k), v = c.state[k];
            sum = cplx(sum.real() + (v.real() * t.real() - v.imag() * t.imag()),
                       sum.imag() + (v.real() * t.imag() + v.imag() * t.real()));
          }
          c.held = sum;
          clock = ++c.count == 2;
          if (clock) c.count = 0;
        }
        value = c.held;
      }
      out.push_back(value);
      out.push_back(clock ? 1.0 : 0.0);
    }
    return out;
  }

 private:
  struct cell {
    itpp::cvec taps;
    std::vector<cplx> state;
    cplx held{0, 0};
    int count = 0;
  };
  std::vector<cell> cells_;
  int active_ = 0;
};

void configure(block& b, int order, const char* taps = "1") {
  b.set(SCI_DECIMATOR_ORDER, order);
  b.set(SCI_TAPS, itpp::cvec(taps));
}

}  // namespace

TEST(Casdec, WorkedExamples) {
  struct example {
    const char* name;
    std::function<void(block&)> setup;
    itpp::bvec ce;
    elements signal;
    itpp::vec clock;
  };
  const itpp::cvec& x = abcdefgh;
  const example cases[] = {
      {"no order: input beside its clock", [](block&) {}, "1 0 1", picks(x, {0, 1, 2}), "1 0 1"},
      {"two cells", [](block& b) { configure(b, 4); }, all8, picks(x, {-1, 1, 1, 3, 3, 5, 5, 7}),
       "0 0 0 1 0 0 0 1"},
      {"order 4 at rate 2: one cell", [](block& b) { configure(b, 4), b.set(SCI_DECIMATOR_RATE, 2); }, all8,
       picks(x, {0, 1, 2, 3, 4, 5, 6, 7}), "0 1 0 1 0 1 0 1"},
      {"disabled rows neither count nor filter", [](block& b) { configure(b, 2); }, "1 0 1 1 0 1",
       picks(x, {0, 0, 2, 3, 3, 5}), "0 0 1 0 0 1"},
  };
  for (const example& c : cases) {
    SCOPED_TRACE(c.name);
    block b(SCI_BLOCK_CASDEC_X);
    c.setup(b);
    columns out = split_columns(*b.proc(c.ce, itpp::cvec(x.left(c.ce.size()))));
    EXPECT_EQ(out.signal, c.signal);
    EXPECT_EQ(out.clock, flatten(c.clock));
  }
}

TEST(Casdec, FiltersEveryCellOnItsOwnInput) {
  // Real taps, so that a cell filtering the wrong stream (or stepping on the wrong clock)
  // shows in the values, not only in the clock column.
  const itpp::cvec taps = "0.5 1-0.25i -0.75i 0.125";
  const int n = 120;
  const itpp::bvec ce = test_host::random_bits(n, 61, 0.8);
  const itpp::cvec x = test_host::random_cvec(n, 62);
  struct config {
    const char* name;
    int order, cells;
    int rate;    // 0: none set, all cells run
    int active;  // cells the rate leaves running
  };
  const config cases[] = {
      {"three cells", 8, 3, 0, 3},
      {"top rate 2^N", 8, 3, 8, 3},
      {"two of three cells", 8, 3, 4, 2},
      {"one cell", 2, 1, 0, 1},
  };
  for (const config& c : cases) {
    SCOPED_TRACE(c.name);
    block b(SCI_BLOCK_CASDEC_X);
    reference_decimator want;
    b.set(SCI_DECIMATOR_ORDER, c.order);
    want.set_order(c.cells);
    b.set(SCI_TAPS, taps);
    want.set_taps(taps);
    if (c.rate) {
      b.set(SCI_DECIMATOR_RATE, 2);  // then the asked rate, which must replace it
      b.set(SCI_DECIMATOR_RATE, c.rate);
    }
    want.set_active(c.active);

    auto rows = [&](int from, int to) {
      expect_bit_equal(flatten(*b.proc(slice(ce, from, to), slice(x, from, to))),
                       want.run(slice(ce, from, to), slice(x, from, to)));
    };
    rows(0, 50);
    // The same taps again: every delay line starts from zeros, counts and held outputs stay.
    b.set(SCI_TAPS, taps);
    want.set_taps(taps);
    rows(50, 90);
    b.exec(SCI_RESET);
    want.reset();
    rows(90, n);
  }
}

TEST(Casdec, ModelRefusalsLeaveCellsUnchanged) {
  struct refusal {
    const char* name;
    std::function<void(SIM::casdec_x&)> call;
    const char* text;
    int info;
  };
  const char* order_text = "casdec_x.set_decimator_order:: order is not a power of 2";
  const char* rate_text = "casdec_x.set_decimator_rate:: rate is not a power of 2";
  const char* range_text = "casdec_x.set_decimator_rate:: rate must be in range [2..2^N]";
  const refusal cases[] = {
      {"order 1", [](SIM::casdec_x& d) { d.set_decimator_order(1); }, order_text, 1},
      {"order 3", [](SIM::casdec_x& d) { d.set_decimator_order(3); }, order_text, 3},
      {"order 6", [](SIM::casdec_x& d) { d.set_decimator_order(6); }, order_text, 6},
      {"order near the int range", [](SIM::casdec_x& d) { d.set_decimator_order(0x7fffffff); }, order_text,
       0x7fffffff},
      {"rate 1", [](SIM::casdec_x& d) { d.set_decimator_rate(1); }, rate_text, 1},
      {"rate 3", [](SIM::casdec_x& d) { d.set_decimator_rate(3); }, rate_text, 3},
      {"rate above the order", [](SIM::casdec_x& d) { d.set_decimator_rate(8); }, range_text, 3},
      {"empty taps", [](SIM::casdec_x& d) { d.set_taps(itpp::cvec(0)); }, "fir.set_size - size n<= 0", 0},
      {"lengths differ", [](SIM::casdec_x& d) { d.process(itpp::bvec("1 1 1 1"), itpp::cvec("1 2 3 4 5")); },
       "casdec_x::process - ce.size <> x.size", 5},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    SIM::casdec_x d;
    d.set_decimator_order(4);
    d.set_taps(itpp::cvec("1"));
    try {
      c.call(d);
      ADD_FAILURE() << "not refused";
    } catch (const sim_exception& e) {
      EXPECT_STREQ(e.get_msg(), c.text);
      EXPECT_EQ(e.get_info(), c.info);
    }
    // Still the two-cell decimator of the worked example.
    const itpp::cmat y = d.process(all8, abcdefgh);
    EXPECT_EQ(flatten(itpp::cvec(y.get_col(1))), flatten(itpp::vec("0 0 0 1 0 0 0 1")));
    EXPECT_EQ(flatten(itpp::cvec(y.get_col(0))), picks(abcdefgh, {-1, 1, 1, 3, 3, 5, 5, 7}));
  }
  // Without an order every rate is out of range; the info is the rate's logarithm.
  SIM::casdec_x fresh;
  try {
    fresh.set_decimator_rate(2);
    ADD_FAILURE() << "not refused";
  } catch (const sim_exception& e) {
    EXPECT_STREQ(e.get_msg(), range_text);
    EXPECT_EQ(e.get_info(), 1);
  }
}

TEST(Casdec, HostSideRefusals) {
  struct refusal {
    const char* name;
    std::function<test_host::report(block&)> call;
    int flag, info;
    const char* text;
  };
  const refusal cases[] = {
      {"order 0 fails the bit count", [](block& b) { return b.try_set(SCI_DECIMATOR_ORDER, 0); }, -1, -1, set_crash},
      {"negative rate fails the bit count", [](block& b) { return b.try_set(SCI_DECIMATOR_RATE, -2); }, -1, -1,
       set_crash},
      {"output is not a parameter", [](block& b) { return b.try_set(SCI_OUTPUT, cplx(1, 0)); }, 2, 0,
       "sci_casdec_x::set - unknown param"},
      {"taps cannot be read", [](block& b) { return b.try_get(SCI_TAPS); }, 2, 0, "sci_casdec_x::get - unknown param"},
      {"output cannot be read", [](block& b) { return b.try_get(SCI_OUTPUT); }, 2, 0,
       "sci_casdec_x::get - unknown param"},
      {"unknown command", [](block& b) { return b.try_exec(SCI_SYNC); }, 3, 0, "sci_casdec_x::exec - unknown command"},
      {"gen", [](block& b) { return b.try_gen(itpp::bvec("1")); }, 2, 0, "sci_base::gen - should have been overriden"},
      {"bad clock is read before bad input", [](block& b) { return b.try_proc(cplx(1, 0), true); }, 2, 0,
       "sci_var_complex::get_bvec() - cast not available"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    block b(SCI_BLOCK_CASDEC_X);
    configure(b, 4);
    test_host::report r = c.call(b);
    EXPECT_EQ(r.flag, c.flag);
    EXPECT_EQ(r.info, c.info);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(split_columns(*b.proc(all8, abcdefgh)).clock, flatten(itpp::vec("0 0 0 1 0 0 0 1")));
  }
  block b(SCI_BLOCK_CASDEC_X);
  EXPECT_EQ(b.get(SCI_TYPE)->get_int(), SCI_BLOCK_CASDEC_X);
}

TEST(Casdec, CellsWithoutTaps) {
  // Taps before any order reach no cell; the cells built later have none.
  block b(SCI_BLOCK_CASDEC_X);
  b.set(SCI_TAPS, itpp::cvec("1"));
  b.set(SCI_DECIMATOR_ORDER, 4);
  // Rows that clock no cell are fine.
  EXPECT_EQ(split_columns(*b.proc(itpp::bvec("0 0"), itpp::cvec("1 2"))).clock, elements(2, 0.0));
  // An enabled row would step a filter without taps: refused before any cell moves.
  expect_crash(b.try_proc(itpp::bvec("0 1"), itpp::cvec("1 2")), proc_crash);
  b.set(SCI_TAPS, itpp::cvec("1"));
  EXPECT_EQ(split_columns(*b.proc(all8, abcdefgh)).clock, flatten(itpp::vec("0 0 0 1 0 0 0 1")));

  // A cell without taps takes no part until a row would reach it: three enabled rows clock
  // the second cell once, the third not at all; the fourth would step the third cell.
  // The refusal comes before any cell moves: counts and held outputs match a twin's.
  block partial(SCI_BLOCK_CASDEC_X), twin(SCI_BLOCK_CASDEC_X);
  for (block* b : {&partial, &twin}) {
    configure(*b, 4, "1 0.5");
    b->set(SCI_DECIMATOR_ORDER, 8);
    const columns before = split_columns(*b->proc(itpp::bvec("1 1 1"), itpp::cvec("1 2 3")));
    EXPECT_EQ(before.signal, elements(3, 0.0));
    EXPECT_EQ(before.clock, elements(3, 0.0));
  }
  expect_crash(partial.try_proc(itpp::bvec("1"), itpp::cvec("4")), proc_crash);
  for (block* b : {&partial, &twin}) b->set(SCI_TAPS, itpp::cvec("1 0.5"));
  expect_bit_equal(flatten(*partial.proc(all8, abcdefgh)), flatten(*twin.proc(all8, abcdefgh)));

  // Raising the order keeps the first cells; the new ones refuse until given taps, and the
  // refusal comes before the first cells step.
  block grown(SCI_BLOCK_CASDEC_X), kept(SCI_BLOCK_CASDEC_X);
  configure(grown, 4, "1 0.5");
  configure(kept, 4, "1 0.5");
  const itpp::bvec three = "1 1 1";
  const itpp::cvec head = "1 2i 3";
  grown.proc(three, head);
  kept.proc(three, head);
  grown.set(SCI_DECIMATOR_ORDER, 16);
  expect_crash(grown.try_proc(all8, abcdefgh), proc_crash);
  grown.set(SCI_DECIMATOR_RATE, 4);
  expect_bit_equal(flatten(*grown.proc(all8, abcdefgh)), flatten(*kept.proc(all8, abcdefgh)));
}

TEST(Casdec, LoweredOrderKeepsTheFirstCell) {
  block trimmed(SCI_BLOCK_CASDEC_X), rated(SCI_BLOCK_CASDEC_X);
  configure(trimmed, 8, "0.5 1 0.25i");
  configure(rated, 8, "0.5 1 0.25i");
  const itpp::bvec ce = test_host::random_bits(40, 71, 0.7);
  const itpp::cvec x = test_host::random_cvec(40, 72);
  trimmed.proc(ce, x);
  rated.proc(ce, x);
  trimmed.set(SCI_DECIMATOR_ORDER, 2);
  rated.set(SCI_DECIMATOR_RATE, 2);
  expect_bit_equal(flatten(*trimmed.proc(ce, x)), flatten(*rated.proc(ce, x)));
}

TEST(Casdec, ResetRestartsCountsButKeepsHeldOutput) {
  block b(SCI_BLOCK_CASDEC_X);
  configure(b, 4);
  b.proc(all8, abcdefgh);
  columns mid = split_columns(*b.proc(itpp::bvec("1 1 1"), itpp::cvec("20 21 22")));
  // The last cell stepped on 21 and counts 1 of 2: without the reset its clock would come
  // on the first row of the next call.
  EXPECT_EQ(mid.signal, flatten(itpp::cvec("8+1i 21 21")));
  EXPECT_EQ(mid.clock, elements(3, 0.0));
  b.exec(SCI_RESET);
  columns after = split_columns(*b.proc(itpp::bvec("1 1 1 1"), itpp::cvec("30 31 32 33")));
  EXPECT_EQ(after.clock, flatten(itpp::vec("0 0 0 1")));
  EXPECT_EQ(after.signal, flatten(itpp::cvec("21 31 31 33")));
}

TEST(Casdec, EmptyChunkChangesNothing) {
  // With and without active cells: an empty chunk answers an empty complex matrix, and the
  // stream around it runs as if it had not been sent.
  for (int order : {0, 8}) {
    SCOPED_TRACE(order);
    block with(SCI_BLOCK_CASDEC_X), without(SCI_BLOCK_CASDEC_X);
    for (block* b : {&with, &without})
      if (order) configure(*b, order, "0.5 1 -0.25i");
    const itpp::bvec ce = test_host::random_bits(20, 91, 0.7);
    const itpp::cvec x = test_host::random_cvec(20, 92);
    with.proc(slice(ce, 0, 7), slice(x, 0, 7));
    without.proc(slice(ce, 0, 7), slice(x, 0, 7));
    const auto empty = with.proc(itpp::bvec(0), itpp::cvec(0));
    EXPECT_EQ(empty->get_type(), VAR_CMAT);
    EXPECT_EQ(empty->get_rows(), 0);
    EXPECT_EQ(empty->get_cols(), 0);
    expect_bit_equal(flatten(*with.proc(slice(ce, 7, 20), slice(x, 7, 20))),
                     flatten(*without.proc(slice(ce, 7, 20), slice(x, 7, 20))));
  }
}

TEST(Casdec, ChunkRule) {
  const int n = 600;
  const itpp::bvec ce = test_host::random_bits(n, 81, 0.7);
  const itpp::cvec x = test_host::random_cvec(n, 82);
  expect_chunk_rule(
      SCI_BLOCK_CASDEC_X, n, 83,
      [](block& b) {
        b.set(SCI_DECIMATOR_ORDER, 8);
        b.set(SCI_TAPS, test_host::random_cvec(5, 84));
      },
      [&](block& b, int from, int to) { return b.proc(slice(ce, from, to), slice(x, from, to)); }, {SCI_TYPE});
}
