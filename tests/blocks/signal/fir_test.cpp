/*
 * Tests the real and complex FIR filter models, their low-level sum kernels and the host blocks
 * around them. A plain reference filter defines the exact result: for each enabled sample, the
 * products of the taps and the delay line, taken newest first, are added left to right starting
 * from zero, and the filters must match it bit for bit. The tests also cover a resize that runs
 * out of memory, filters longer than one kernel pass across call boundaries, and every kernel
 * variant against exact sums with signed zeros and subnormals. Worked examples, the
 * tap/state/reset lifecycle, refusals that must leave taps, state and output unchanged, and
 * chunked calls are checked as well. The global allocations_left drives rationed_allocator and
 * must be set back to -1 after use.
 */
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <new>
#include <random>

#include <gtest/gtest.h>

#include "blocks/signal/fir.h"
#include "blocks/signal/fir_kernels.h"
#include "tests/blocks/signal/stream_checks.h"

using namespace stream_checks;
using test_host::block;
using cplx = std::complex<double>;

namespace {

// Clock-enable vector from a brace list of 0/1 values.
itpp::bvec bits_of(std::initializer_list<int> v) {
  itpp::bvec b(static_cast<int>(v.size()));
  int i = 0;
  for (int x : v) b(i++) = x;
  return b;
}
// A clock that enables all n samples.
itpp::bvec ones(int n) {
  itpp::bvec b(n);
  b.ones();
  return b;
}

// The filter sum written out plainly: products rounded, added left to right, newest first.
double ref_product(double t, double s) { return t * s; }
// Real and imaginary parts are computed with the same operand order as the expected sums in the
// kernel test, so the rounding agrees.
cplx ref_product(cplx t, cplx s) {
  double re = s.real() * t.real() - s.imag() * t.imag();
  double im = s.real() * t.imag() + s.imag() * t.real();
  return {re, im};
}
template <class T>
itpp::Vec<T> reference_filter(const itpp::Vec<T>& taps, const itpp::bvec& ce, const itpp::Vec<T>& x) {
  // The line grows with every enabled input and is never cut; tap k meets line[size-1-k], so tap 0
  // meets the newest input, and taps that reach past the oldest input meet zeros, like a delay
  // line that starts at zero.
  std::vector<T> line;  // enabled inputs, oldest first
  itpp::Vec<T> y(ce.size());
  T held = T(0);
  for (int i = 0; i < ce.size(); ++i) {
    if (ce(i) == itpp::bin(1)) {
      line.push_back(x(i));
      // The sum starts at +0, so a lone -0 product gives +0 (0 + -0 = +0).
      T sum = T(0);
      for (int k = 0; k < taps.size(); ++k) {
        int j = static_cast<int>(line.size()) - 1 - k;
        T s = j >= 0 ? line[j] : T(0);
        T p = ref_product(taps(k), s);
        sum = sum + p;
      }
      // Disabled samples neither enter the line nor change held; they only repeat it.
      held = sum;
    }
    y(i) = held;
  }
  return y;
}

// Samples and scalars of the kind the block reads: real for the real filter, else complex.
test_host::host_value samples(int type, const char* s) {
  // The real FIR block reads real values, and the complex block reads complex ones.
  if (type == SCI_BLOCK_FIR) return itpp::vec(s);
  return itpp::cvec(s);
}
test_host::host_value scalar(int type, double v) {
  if (type == SCI_BLOCK_FIR) return v;
  return cplx(v, 0.0);
}

// Storage that runs out on purpose: after `allocations_left` allocations every further one
// throws, as an allocation too large for the machine would (negative: no limit).
int allocations_left = -1;
template <class U>
struct rationed_allocator {
  using value_type = U;
  rationed_allocator() = default;
  template <class V>
  rationed_allocator(const rationed_allocator<V>&) {}
  // The check comes before the decrement, so with allocations_left = k exactly k allocations
  // succeed and the next one throws.
  U* allocate(std::size_t n) {
    if (allocations_left == 0) throw std::bad_alloc();
    if (allocations_left > 0) --allocations_left;
    return std::allocator<U>().allocate(n);
  }
  void deallocate(U* p, std::size_t n) { std::allocator<U>().deallocate(p, n); }
  // Instances hold no state and all compare equal, so memory from one may be released by another.
  template <class V>
  bool operator==(const rationed_allocator<V>&) const { return true; }
  template <class V>
  bool operator!=(const rationed_allocator<V>&) const { return false; }
};

}  // namespace

TEST(Fir, RefusedAllocationKeepsTapsAndDelayLine) {
  // Refuse each allocation of a resize in turn, until the resize gets all it needs.
  for (int granted = 0;; ++granted) {
    SCOPED_TRACE(granted);
    SPUC::fir<double, rationed_allocator<double>> f;
    f.set_taps(itpp::vec("1 2 3"));
    // With taps 1 2 3, this step leaves 1 as the newest entry of the delay line.
    f.step(1.0);
    allocations_left = granted;
    bool resized = true;
    try {
      f.set_size(5);
    } catch (const std::bad_alloc&) {
      resized = false;
    }
    allocations_left = -1;
    if (resized) {
      // A resize that succeeds with nothing granted allocated nothing, so the loop would have
      // tested no failure.
      EXPECT_GT(granted, 0) << "the resize allocated nothing";
      EXPECT_EQ(f.size(), 5);
      break;
    }
    EXPECT_EQ(f.size(), 3);
    EXPECT_EQ(f.get_taps(), itpp::vec("1 2 3"));
    // The impulse response goes on where it was: the delay line survived as well.
    EXPECT_EQ(f.step(0.0), 2.0);
    EXPECT_EQ(f.step(0.0), 3.0);
    EXPECT_EQ(f.step(0.0), 0.0);
  }
}

TEST(Fir, BitExactAgainstPlainSum) {
  // Seeds come from the tap count, so each size gets its own data; both filter types are compared
  // bit for bit with the reference.
  for (int taps : {1, 8, 37, 256}) {
    SCOPED_TRACE(taps);
    const int n = 1500;
    const itpp::bvec ce = test_host::random_bits(n, 11 + taps, 0.8);
    {
      const itpp::vec h = test_host::random_vec(taps, 1 + taps), x = test_host::random_vec(n, 2 + taps);
      block b(SCI_BLOCK_FIR);
      b.set(SCI_TAPS, h);
      expect_bit_equal(flatten(*b.proc(ce, x)), flatten(reference_filter(h, ce, x)));
    }
    {
      const itpp::cvec h = test_host::random_cvec(taps, 3 + taps), x = test_host::random_cvec(n, 4 + taps);
      block b(SCI_BLOCK_FIR_X);
      b.set(SCI_TAPS, h);
      expect_bit_equal(flatten(*b.proc(ce, x)), flatten(reference_filter(h, ce, x)));
    }
  }
}

TEST(Fir, FiltersLongerThanAKernelBlock) {
  // More taps than enabled samples per kernel pass, over calls that end mid-block.
  const int taps = 700, n = 2600;
  const itpp::bvec ce = test_host::random_bits(n, 71, 0.9);
  const itpp::vec h = test_host::random_vec(taps, 72), x = test_host::random_vec(n, 73);
  const itpp::cvec hc = test_host::random_cvec(taps, 74), xc = test_host::random_cvec(n, 75);
  SIM::fir f;
  SIM::fir_x fx;
  f.set_taps(h);
  fx.set_taps(hc);
  itpp::vec y;
  itpp::cvec yc;
  for (int from = 0, to; from < n; from = to) {
    to = std::min(n, from + 900);
    y = itpp::concat(y, f.process(ce.mid(from, to - from), x.mid(from, to - from)));
    yc = itpp::concat(yc, fx.process(ce.mid(from, to - from), xc.mid(from, to - from)));
  }
  expect_bit_equal(flatten(y), flatten(reference_filter(h, ce, x)));
  expect_bit_equal(flatten(yc), flatten(reference_filter(hc, ce, xc)));
  // The delay line holds the last enabled inputs, newest first.
  itpp::vec newest(taps);
  // Walks back from the last sample and collects enabled inputs until all 700 delay-line slots are
  // filled, newest first.
  for (int i = n - 1, k = 0; k < taps; --i)
    if (ce(i) == itpp::bin(1)) newest(k++) = x(i);
  EXPECT_EQ(f.get_state(), newest);
}

TEST(FirKernels, EveryVariantGivesThePlainSum) {
  // A variant whose pointer is null is skipped with a message rather than failing the test.
  std::vector<std::pair<const char*, const SPUC::fir_kernels*>> variants = {
      {"portable", &SPUC::portable_fir_kernels()}, {"avx2", SPUC::avx2_fir_kernels()}};
  // Magnitudes far apart, signed zeros and subnormals: any other order of adds, a fused
  // multiply-add or a sum started from the first product shows in the last bits or the sign.
  std::mt19937 g(81);
  // Includes a negative zero and subnormal values.
  const double specials[] = {0.0, -0.0, 4e-320, -1e-310, 1e100, -3e-90};
  auto draw = [&] {
    // One draw in eight is a special value; the rest are uniform in [-1, 1) times 10^e, with e
    // from -20 to 20.
    if (g() % 8 == 0) return specials[g() % 6];
    return std::uniform_real_distribution<double>(-1, 1)(g) * std::pow(10.0, static_cast<int>(g() % 41) - 20);
  };
  for (const auto& [name, kernels] : variants) {
    if (!kernels) {
      std::printf("no %s kernels on this processor\n", name);
      continue;
    }
    for (int taps : {1, 2, 3, 5, 8, 33, 64, 129}) {
      // Counts at, just below and just above multiples of 4, 8 and 32, plus zero outputs.
      for (int count : {0, 1, 3, 4, 5, 7, 8, 9, 31, 32, 33, 36, 63, 70, 512}) {
        SCOPED_TRACE(testing::Message() << name << " taps " << taps << " count " << count);
        // The history has taps-1 samples before the count outputs, so xr[m-k] stays in range for
        // every k < taps.
        std::vector<double> tr(taps), ti(taps), hr(taps - 1 + count), hi(taps - 1 + count);
        for (auto* v : {&tr, &ti, &hr, &hi})
          for (double& e : *v) e = draw();
        // Taps that give -0 products against +0 samples.
        tr[0] = -1.0;
        // With tap 0 set to -1, this +0 gives a -0 product for the last output.
        if (count > 0) hr.back() = 0.0;
        const double *xr = hr.data() + taps - 1, *xi = hi.data() + taps - 1;
        std::vector<double> want_r(count), want_i(count), want_c(count), got_r(count), got_i(count), got_c(count);
        for (int m = 0; m < count; ++m) {
          // The expected sums start at +0 and add each product left to right, the same way as the
          // reference filter.
          double sr = 0.0, si = 0.0, sc = 0.0;
          for (int k = 0; k < taps; ++k) {
            const double p = tr[k] * xr[m - k];
            sr = sr + p;
            const double re = xr[m - k] * tr[k] - xi[m - k] * ti[k];
            const double im = xr[m - k] * ti[k] + xi[m - k] * tr[k];
            sc = sc + re;
            si = si + im;
          }
          want_r[m] = sr;
          want_c[m] = sc;
          want_i[m] = si;
        }
        kernels->real(tr.data(), taps, xr, count, got_r.data());
        kernels->complex(tr.data(), ti.data(), taps, xr, xi, count, got_c.data(), got_i.data());
        for (int m = 0; m < count; ++m) {
          // Bit patterns are compared, so +0 against -0 or a last-bit difference counts as a
          // failure.
          EXPECT_EQ(bits(got_r[m]), bits(want_r[m])) << "real output " << m;
          EXPECT_EQ(bits(got_c[m]), bits(want_c[m])) << "complex output " << m << " (re)";
          EXPECT_EQ(bits(got_i[m]), bits(want_i[m])) << "complex output " << m << " (im)";
        }
      }
    }
  }
}

TEST(Fir, WorkedExamples) {
  struct example {
    const char* name;
    itpp::vec taps, x;
    itpp::bvec ce;
    itpp::vec out, state;
  };
  // Delay: taps "0 1" output the previous input, starting from 0. Two-sample impulse: the state "0
  // 1 0" is newest first, with the starting zero last. Skipped sample: outputs 1, held 1, then 2+1
  // = 3.
  const example cases[] = {
      {"identity", "1", "0.5 -2 3", bits_of({1, 1, 1}), "0.5 -2 3", "3"},
      {"delay", "0 1", "4 5 6", bits_of({1, 1, 1}), "0 4 5", "6 5"},
      {"impulse", "1 2 3", "1 0 0 0 0", bits_of({1, 1, 1, 1, 1}), "1 2 3 0 0", "0 0 0"},
      {"impulse two samples", "1 2 3", "1 0", bits_of({1, 1}), "1 2", "0 1 0"},
      {"disabled sample skipped", "1 1", "1 5 2", bits_of({1, 0, 1}), "1 1 3", "2 1"},
  };
  for (const example& c : cases) {
    SCOPED_TRACE(c.name);
    block b(SCI_BLOCK_FIR);
    b.set(SCI_TAPS, c.taps);
    EXPECT_EQ(flatten(*b.proc(c.ce, c.x)), flatten(c.out));
    EXPECT_EQ(flatten(*b.get(SCI_STATE)), flatten(c.state));
  }
  block bx(SCI_BLOCK_FIR_X);
  bx.set(SCI_TAPS, itpp::cvec("0+1i"));
  // The tap i times 1+2i gives -2+i.
  EXPECT_EQ(flatten(*bx.proc(bits_of({1}), itpp::cvec("1+2i"))), elements{cplx(-2, 1)});
}

TEST(Fir, FreshBlockAndHeldOutput) {
  for (int type : {SCI_BLOCK_FIR, SCI_BLOCK_FIR_X}) {
    SCOPED_TRACE(type);
    block b(type);
    EXPECT_EQ(b.get(SCI_TYPE)->get_int(), type);
    EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 0);
    EXPECT_TRUE(flatten(*b.get(SCI_STATE)).empty());
    EXPECT_TRUE(flatten(*b.get(SCI_TAPS)).empty());
    // All clocks off needs no taps: the held output repeats.
    EXPECT_EQ(flatten(*b.proc(bits_of({0, 0}), samples(type, "1 2"))), elements(2, 0.0));
    b.set(SCI_OUTPUT, scalar(type, 7.0));
    EXPECT_EQ(flatten(*b.proc(bits_of({0, 0, 0}), samples(type, "1 2 3"))), elements(3, 7.0));
    EXPECT_TRUE(flatten(*b.proc(itpp::bvec(0), samples(type, ""))).empty());
  }
}

TEST(Fir, TapsResetAndStateLifecycle) {
  block b(SCI_BLOCK_FIR);
  b.set(SCI_TAPS, itpp::vec("1 2"));
  // 1*4 + 2*3 = 10.
  b.proc(ones(2), itpp::vec("3 4"));  // y = 4 + 6 = 10
  // New taps restart the delay line but keep the held output.
  b.set(SCI_TAPS, itpp::vec("1 1 1"));
  // The new taps restart the delay line with three zeros, while the held output of 10 survives.
  EXPECT_EQ(flatten(*b.get(SCI_STATE)), elements(3, 0.0));
  EXPECT_EQ(flatten(*b.proc(bits_of({0}), itpp::vec("9"))), elements{10.0});
  // A loaded delay line is newest first.
  b.set(SCI_STATE, itpp::vec("1 2 3"));
  // 10*1 + 1*1 + 2*1 = 13, and the delay line shifts to 10 1 2.
  EXPECT_EQ(flatten(*b.proc(bits_of({1}), itpp::vec("10"))), elements{13.0});
  EXPECT_EQ(flatten(*b.get(SCI_STATE)), flatten(itpp::vec("10 1 2")));
  // Reset clears the delay line and the output but keeps the taps.
  b.exec(SCI_RESET);
  EXPECT_EQ(flatten(*b.get(SCI_STATE)), elements(3, 0.0));
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_double(), 0.0);
  EXPECT_EQ(flatten(*b.get(SCI_TAPS)), flatten(itpp::vec("1 1 1")));
  // Reset without taps only clears the output.
  block fresh(SCI_BLOCK_FIR_X);
  fresh.set(SCI_OUTPUT, cplx(1, 1));
  fresh.exec(SCI_RESET);
  EXPECT_EQ(fresh.get(SCI_OUTPUT)->get_complex(), cplx(0, 0));
  EXPECT_EQ(fresh.get(SCI_SIZE)->get_int(), 0);
}

TEST(Fir, ModelRefusalsLeaveStateUnchanged) {
  struct refusal {
    const char* name;
    std::function<void(SIM::fir&)> call;
    const char* text;
    int info;
  };
  // Info carries the faulty number: the input length 3, the state length 2, the tap count 0, or
  // the requested size -4.
  const refusal cases[] = {
      {"ce and x lengths", [](SIM::fir& f) { f.process(bits_of({1, 1}), itpp::vec("1 2 3")); },
       "fir::process - ce.size <> x.size", 3},
      {"state length", [](SIM::fir& f) { f.set_state(itpp::vec("1 2")); }, "fir::set_state v.lenght <> fir.size()", 2},
      {"empty taps", [](SIM::fir& f) { f.set_taps(itpp::vec(0)); }, "fir.set_size - size n<= 0", 0},
      {"negative size", [](SIM::fir& f) { f.set_size(-4); }, "fir.set_size - size n<= 0", -4},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    SIM::fir f;
    f.set_taps(itpp::vec("1 2 3"));
    // Inputs 5 and 6 leave the state at 6 5 0 and the output at 1*6 + 2*5 + 3*0 = 16, which each
    // refused call must keep.
    f.process(ones(2), itpp::vec("5 6"));
    try {
      c.call(f);
      ADD_FAILURE() << "not refused";
    } catch (const sim_exception& e) {
      EXPECT_STREQ(e.get_msg(), c.text);
      EXPECT_EQ(e.get_info(), c.info);
    }
    EXPECT_EQ(f.get_taps(), itpp::vec("1 2 3"));
    EXPECT_EQ(f.get_state(), itpp::vec("6 5 0"));
    EXPECT_EQ(f.get_output(), 6 + 10.0);
  }
  // A complex filter without taps: the state length 1 and the input length 0 are each refused with
  // that length as info.
  SIM::fir_x fx;
  try {
    fx.set_state(itpp::cvec("1"));
    ADD_FAILURE() << "not refused";
  } catch (const sim_exception& e) {
    EXPECT_STREQ(e.get_msg(), "fir_x::set_state v.lenght <> fir_x.size()");
    EXPECT_EQ(e.get_info(), 1);
  }
  try {
    fx.process(bits_of({1}), itpp::cvec(0));
    ADD_FAILURE() << "not refused";
  } catch (const sim_exception& e) {
    EXPECT_STREQ(e.get_msg(), "fir_x::process - ce.size <> x.size");
    EXPECT_EQ(e.get_info(), 0);
  }
  // A block without taps accepts only the empty delay line.
  EXPECT_NO_THROW(fx.set_state(itpp::cvec(0)));
}

TEST(Fir, StepWithoutTapsIsRefusedBeforeAnythingChanges) {
  SIM::fir f;
  f.set_output(7.0);
  // Throws with no taps even though the output is set.
  EXPECT_THROW(f.step(1.0), sim_exception);
  // The refusal comes before the first element, even when enabled samples come late.
  EXPECT_THROW(f.process(bits_of({0, 0, 1}), itpp::vec("1 2 3")), sim_exception);
  // The earlier failed process wrote no held value for its disabled leading samples, so the output
  // stays 7.
  EXPECT_EQ(f.get_output(), 7.0);
  EXPECT_EQ(f.size(), 0);

  for (int type : {SCI_BLOCK_FIR, SCI_BLOCK_FIR_X}) {
    SCOPED_TRACE(type);
    block b(type);
    b.set(SCI_OUTPUT, scalar(type, 3.0));
    // Through the host the same refusal shows as a step crash, and the held 3 and the size 0
    // survive.
    expect_crash(b.try_proc(bits_of({0, 1}), samples(type, "1 2")), proc_crash);
    EXPECT_EQ(flatten(*b.get(SCI_OUTPUT)), elements{3.0});
    EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 0);
  }
}

TEST(Fir, HostSideRefusals) {
  struct refusal {
    const char* name;
    int type;
    std::function<test_host::report(block&)> call;
    int flag;
    const char* text;
  };
  // The host refuses these before the model sees them: flag 2 for unknown parameters, bad casts
  // and gen, and 3 for unknown commands, all with info 0.
  const refusal cases[] = {
      {"set size", SCI_BLOCK_FIR, [](block& b) { return b.try_set(SCI_SIZE, 3); }, 2, "sci_fir::set - unknown param"},
      {"set type", SCI_BLOCK_FIR_X, [](block& b) { return b.try_set(SCI_TYPE, 2); }, 2,
       "sci_fir_x::set - unknown param"},
      {"get unknown", SCI_BLOCK_FIR, [](block& b) { return b.try_get(SCI_PARAM_N); }, 2,
       "sci_fir::get - unknown param"},
      {"exec unknown", SCI_BLOCK_FIR_X, [](block& b) { return b.try_exec(SCI_SYNC); }, 3,
       "sci_fir_x::exec - unknown command"},
      {"gen", SCI_BLOCK_FIR, [](block& b) { return b.try_gen(itpp::bvec("1")); }, 2,
       "sci_base::gen - should have been overriden"},
      {"complex input to the real filter", SCI_BLOCK_FIR,
       [](block& b) { return b.try_proc(itpp::bvec("1"), itpp::cvec("1+1i")); }, 2,
       "sci_var_cvec::get_vec() - cast not available"},
      // Both arguments bad: the clock enable is read first.
      {"bad clock and bad input", SCI_BLOCK_FIR, [](block& b) { return b.try_proc(cplx(1, 0), true); }, 2,
       "sci_var_complex::get_bvec() - cast not available"},
      {"bad clock and bad complex input", SCI_BLOCK_FIR_X, [](block& b) { return b.try_proc(cplx(1, 0), true); }, 2,
       "sci_var_complex::get_bvec() - cast not available"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    block b(c.type);
    test_host::report r = c.call(b);
    EXPECT_EQ(r.flag, c.flag);
    EXPECT_EQ(r.info, 0);
    EXPECT_EQ(r.text, c.text);
  }
  // A refused SCI_TAPS at the host: the old taps stay in force.
  block b(SCI_BLOCK_FIR);
  b.set(SCI_TAPS, itpp::vec("1 2"));
  // Empty taps through the host give a set crash instead of a flag-2 refusal.
  expect_crash(b.try_set(SCI_TAPS, itpp::vec(0)), set_crash);
  EXPECT_EQ(flatten(*b.get(SCI_TAPS)), flatten(itpp::vec("1 2")));
}

TEST(Fir, ChunkRule) {
  const int n = 400;
  const itpp::bvec ce = test_host::random_bits(n, 21, 0.7);
  const itpp::vec x = test_host::random_vec(n, 22);
  const itpp::cvec xc = test_host::random_cvec(n, 23);
  // Each filter gets 9 random taps, and the delay line and held output are named as the parameters
  // to read back after chunked calls.
  expect_chunk_rule(
      SCI_BLOCK_FIR, n, 24, [](block& b) { b.set(SCI_TAPS, test_host::random_vec(9, 25)); },
      [&](block& b, int from, int to) { return b.proc(slice(ce, from, to), slice(x, from, to)); },
      {SCI_STATE, SCI_OUTPUT});
  expect_chunk_rule(
      SCI_BLOCK_FIR_X, n, 26, [](block& b) { b.set(SCI_TAPS, test_host::random_cvec(9, 27)); },
      [&](block& b, int from, int to) { return b.proc(slice(ce, from, to), slice(xc, from, to)); },
      {SCI_STATE, SCI_OUTPUT});
}
