#include <gtest/gtest.h>

#include <complex>
#include <new>
#include <random>
#include <string>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include "blocks/signal/circbuff.h"
#include "tests/blocks/signal/clocked_io_support.h"
#include "tests/support/host.h"

using clocked_io::ceio;
using cplx = std::complex<double>;
using test_host::block;
using test_host::host_value;

namespace {

// Both twins run the same cases; the complex one carries sample v as v - jv.
struct twin {
  int type;
  bool complex;
  const char* set_text;
  const char* get_text;
  const char* exec_text;
};
const twin kTwins[] = {
    {SCI_BLOCK_CIRCBUFF, false, "sci_circbuff::set - unknown param", "sci_circbuff::get - unknown param",
     "sci_circbuff::exec - unknown command"},
    {SCI_BLOCK_CIRCBUFF_X, true, "sci_circbuff_x::set - unknown param", "sci_circbuff_x::get - unknown param",
     "sci_circbuff_x::exec - unknown command"},
};

cplx carried(const twin& k, double v) { return k.complex ? cplx(v, -v) : cplx(v, 0); }
itpp::cvec carried(const twin& k, const itpp::vec& v) {
  itpp::cvec c(v.size());
  for (int i = 0; i < v.size(); ++i) c(i) = carried(k, v(i));
  return c;
}
host_value sample(const twin& k, double v) { return k.complex ? host_value(carried(k, v)) : host_value(v); }
host_value samples(const twin& k, const itpp::vec& v) {
  return k.complex ? host_value(carried(k, v)) : host_value(v);
}
// A result of either twin as complex values, to compare with carried(k, expected).
itpp::cvec result(const twin& k, const std::unique_ptr<SCI::sci_var>& r) {
  return k.complex ? r->get_cvec() : itpp::to_cvec(r->get_vec());
}
cplx single(const twin& k, const std::unique_ptr<SCI::sci_var>& r) {
  return k.complex ? r->get_complex() : cplx(r->get_double(), 0);
}

// The message and info of the sim_exception fn throws.
std::string failure_of(const std::function<void()>& fn, int* info = nullptr) {
  try {
    fn();
  } catch (const sim_exception& e) {
    if (info) *info = e.get_info();
    return e.get_msg();
  }
  return "no sim_exception";
}

// AddressSanitizer and valgrind end the process where new would throw bad_alloc.
bool refused_allocations_end_the_process() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif __has_include(<valgrind/valgrind.h>)
  return RUNNING_ON_VALGRIND;
#else
  return false;
#endif
}

// Model texts, both twins.
template <class Model>
struct model_texts;
template <>
struct model_texts<SIM::circbuff> {
  static constexpr const char* bad_size = "circbuff::set_size - bad size";
  static constexpr const char* generate = " circbuff::generate - error in get()/put()";
  static constexpr const char* cols = "circbuff::process - ceio.cols() <> 2 ";
  static constexpr const char* length = "circbuff::process - x.lenght() <> ceio.rows() ";
  static constexpr const char* read = " circbuff::process - error in get()";
};
template <>
struct model_texts<SIM::circbuff_x> {
  static constexpr const char* bad_size = "circbuff_x::set_size - bad size";
  static constexpr const char* generate = " circbuff_x::generate - error for get()/put()";
  static constexpr const char* cols = "circbuff_x::process - ceio.cols() <> 2 ";
  static constexpr const char* length = "circbuff_x::process - x.lenght() <> ceio.rows() ";
  static constexpr const char* read = " circbuff_x::process - error for get()";
};

template <class Model>
void check_model_failures() {
  using T = decltype(Model().get_output());
  using texts = model_texts<Model>;
  int info = 7;
  Model m;
  for (int bad : {0, -4}) {
    EXPECT_EQ(failure_of([&] { m.set_size(bad); }, &info), texts::bad_size);
    EXPECT_EQ(info, bad);
  }
  EXPECT_EQ(m.get_size(), 0);

  // An empty buffer: generate fails at its first enabled clock, leaving all as it was.
  m.set_output(T(2));
  EXPECT_EQ(m.generate(itpp::bvec("0 0")), itpp::Vec<T>("2 2"));
  EXPECT_EQ(failure_of([&] { m.generate(itpp::bvec("0 1")); }, &info), texts::generate);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(m.get_output(), T(2));

  m.set_size(2);
  EXPECT_EQ(failure_of([&] { m.process(itpp::zeros_b(3, 1), itpp::Vec<T>("0 0 0")); }, &info), texts::cols);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(failure_of([&] { m.process(itpp::zeros_b(3, 2), itpp::Vec<T>("0 0 0 0")); }, &info), texts::length);
  EXPECT_EQ(info, 4);
  EXPECT_EQ(m.nrof_elements(), 0);

  // A read from an empty buffer: the rows before it stay in effect.
  const itpp::Vec<T> x("10 20 30 40");
  EXPECT_EQ(failure_of([&] { m.process(ceio({{1, 1}, {1, 0}, {0, 1}, {0, 1}}), x); }, &info), texts::read);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(m.get_output(), T(20));
  EXPECT_EQ(m.nrof_elements(), 0);

  // A write at capacity 0 fails with the buffer's own error, not a model error.
  Model fresh;
  EXPECT_THROW(fresh.process(ceio({{1, 0}}), itpp::Vec<T>("1")), itpp_error);
}

}  // namespace

TEST(CircbuffModel, FailureTextsAndWhatFailuresLeave) {
  check_model_failures<SIM::circbuff>();
  check_model_failures<SIM::circbuff_x>();
}

TEST(Circbuff, FreshBlockIsEmptyWithCapacityZero) {
  for (const twin& k : kTwins) {
    SCOPED_TRACE(k.type);
    block b(k.type);
    EXPECT_EQ(b.get(SCI_TYPE)->get_int(), k.type);
    EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 0);
    EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 0);
    for (int code : {SCI_VEC, SCI_PEEK_VEC, SCI_PEEK_REV_VEC}) EXPECT_EQ(result(k, b.get(code)).size(), 0);
    EXPECT_EQ(result(k, b.gen(itpp::bvec("0 0"))), carried(k, itpp::vec("0 0")));
    EXPECT_TRUE(clocked_io::is_crash(b.try_gen(itpp::bvec("0 1"))));

    // Capacity 0: writes and single reads fail through IT++'s own check; an empty vector is
    // no write at all.
    EXPECT_TRUE(clocked_io::is_crash(b.try_set(SCI_SINGLETON, sample(k, 1))));
    EXPECT_TRUE(clocked_io::is_crash(b.try_set(SCI_VEC, samples(k, itpp::vec("1 2")))));
    EXPECT_TRUE(clocked_io::is_crash(b.try_get(SCI_SINGLETON)));
    EXPECT_TRUE(clocked_io::is_crash(b.try_proc(ceio({{1, 0}}), samples(k, itpp::vec("1")))));
    b.set(SCI_VEC, samples(k, itpp::vec(0)));
    EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 0);
    EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 0);
  }
}

TEST(Circbuff, FillPlayBackAndDrain) {
  for (const twin& k : kTwins) {
    SCOPED_TRACE(k.type);
    block b(k.type);
    b.set(SCI_SIZE, 3);
    b.set(SCI_VEC, samples(k, itpp::vec("1 2 3 4 5")));
    for (int pass = 0; pass < 2; ++pass) {  // the looks keep the contents
      EXPECT_EQ(result(k, b.get(SCI_PEEK_VEC)), carried(k, itpp::vec("3 4 5")));
      EXPECT_EQ(result(k, b.get(SCI_PEEK_REV_VEC)), carried(k, itpp::vec("5 4 3")));
      EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 3);
    }
    EXPECT_EQ(result(k, b.gen(itpp::bvec("1 1 1 1 0 1"))), carried(k, itpp::vec("3 4 5 3 3 4")));
    EXPECT_EQ(result(k, b.get(SCI_PEEK_VEC)), carried(k, itpp::vec("5 3 4")));

    EXPECT_EQ(single(k, b.get(SCI_SINGLETON)), carried(k, 5));
    EXPECT_EQ(result(k, b.get(SCI_PEEK_VEC)), carried(k, itpp::vec("3 4")));
    EXPECT_EQ(result(k, b.get(SCI_VEC)), carried(k, itpp::vec("3 4")));
    EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 0);
    // An empty buffer: IT++'s check reports the read as the get step's crash.
    const auto r = b.try_get(SCI_SINGLETON);
    EXPECT_TRUE(clocked_io::is_crash(r));
    EXPECT_EQ(r.text, "sci_if_get::sci_get(p_sci_base, param) CRASHED !!!");

    // Parameter writes and reads of samples never touch the held output.
    EXPECT_EQ(single(k, b.get(SCI_OUTPUT)), carried(k, 4));
    b.set(SCI_SINGLETON, sample(k, 8));
    b.set(SCI_SINGLETON, sample(k, 9));
    EXPECT_EQ(result(k, b.get(SCI_PEEK_VEC)), carried(k, itpp::vec("8 9")));
    EXPECT_EQ(single(k, b.get(SCI_OUTPUT)), carried(k, 4));
    b.set(SCI_OUTPUT, sample(k, -6));
    EXPECT_EQ(single(k, b.get(SCI_OUTPUT)), carried(k, -6));
    EXPECT_EQ(result(k, b.gen(itpp::bvec("0"))), carried(k, itpp::vec("-6")));

    // The current capacity keeps the samples, another one empties the buffer.
    b.set(SCI_SIZE, 3);
    EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 2);
    b.set(SCI_SIZE, 4);
    EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 0);
    EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 4);
    EXPECT_TRUE(clocked_io::is_crash(b.try_set(SCI_SIZE, 0)));
    EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 4);
  }
}

TEST(Circbuff, ClockedWritesAndReads) {
  for (const twin& k : kTwins) {
    SCOPED_TRACE(k.type);
    // Capacity 1, every row writing and reading: each sample comes straight back.
    block one(k.type);
    one.set(SCI_SIZE, 1);
    const itpp::vec x = test_host::random_vec(9, 4);
    EXPECT_EQ(result(k, one.proc(itpp::bmat(itpp::ones_b(9, 2)), samples(k, x))), carried(k, x));

    // Capacity 2: the third write drops 10.
    block two(k.type);
    two.set(SCI_SIZE, 2);
    EXPECT_EQ(result(k, two.proc(ceio({{1, 0}, {1, 0}, {1, 0}, {0, 1}, {0, 1}}),
                                 samples(k, itpp::vec("10 20 30 40 50")))),
              carried(k, itpp::vec("0 0 0 20 30")));
    EXPECT_EQ(two.get(SCI_N_OF_ELEM)->get_int(), 0);

    // A read from the empty buffer fails the call; earlier rows keep their effect.
    two.set(SCI_SINGLETON, sample(k, 1));
    EXPECT_TRUE(clocked_io::is_crash(
        two.try_proc(ceio({{1, 0}, {0, 1}, {0, 1}, {0, 1}}), samples(k, itpp::vec("2 0 0 0")))));
    EXPECT_EQ(single(k, two.get(SCI_OUTPUT)), carried(k, 2));
    EXPECT_EQ(two.get(SCI_N_OF_ELEM)->get_int(), 0);

    // Shapes are checked before anything changes.
    two.set(SCI_VEC, samples(k, itpp::vec("5 6")));
    EXPECT_TRUE(clocked_io::is_crash(two.try_proc(itpp::zeros_b(3, 1), samples(k, itpp::vec("1 1 1")))));
    EXPECT_TRUE(clocked_io::is_crash(two.try_proc(itpp::zeros_b(3, 2), samples(k, itpp::vec("1 1 1 1")))));
    EXPECT_EQ(result(k, two.get(SCI_PEEK_VEC)), carried(k, itpp::vec("5 6")));
  }
}

TEST(Circbuff, CodesAndArgumentKinds) {
  for (const twin& k : kTwins) {
    SCOPED_TRACE(k.type);
    block b(k.type);
    // Codes that only get knows are unknown to set.
    for (int code : {SCI_TYPE, SCI_PEEK_VEC, SCI_PEEK_REV_VEC, SCI_N_OF_ELEM, SCI_TAPS}) {
      const auto r = b.try_set(code, 1);
      EXPECT_EQ(r.flag, 2);
      EXPECT_EQ(r.info, 0);
      EXPECT_EQ(r.text, k.set_text);
    }
    auto r = b.try_get(SCI_TAPS);
    EXPECT_EQ(r.flag, 2);
    EXPECT_EQ(r.info, 0);
    EXPECT_EQ(r.text, k.get_text);
    for (int cmd : {int(SCI_RESET), 0}) {
      r = b.try_exec(cmd);
      EXPECT_EQ(r.flag, 3);
      EXPECT_EQ(r.info, 0);
      EXPECT_EQ(r.text, k.exec_text);
    }
  }

  // The complex twin takes complex values only.
  block b(SCI_BLOCK_CIRCBUFF_X);
  b.set(SCI_SIZE, 2);
  b.set(SCI_OUTPUT, cplx(1, 2));
  EXPECT_EQ(b.get(SCI_OUTPUT)->get_complex(), cplx(1, 2));
  EXPECT_EQ(b.try_set(SCI_OUTPUT, 1.0).text, "sci_var_double::get_complex() - cast not available");
  EXPECT_EQ(b.try_set(SCI_SINGLETON, 1.0).text, "sci_var_double::get_complex() - cast not available");
  EXPECT_EQ(b.try_set(SCI_VEC, itpp::vec("1 2")).text, "sci_var_vec::get_cvec() - cast not available");
  EXPECT_EQ(b.try_proc(ceio({{1, 1}}), itpp::vec("1")).text, "sci_var_vec::get_cvec() - cast not available");
  EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 0);
}

TEST(Circbuff, RefusedCapacityKeepsTheBuffer) {
  // 2^31-1 complex samples (32 GiB) is more than this machine can give; IT++ would record
  // the size, free the samples and leave no storage behind, so the next write would crash.
  const int huge = 0x7fffffff;
  if (refused_allocations_end_the_process()) GTEST_SKIP() << "a refused allocation ends this process";
  void* probe = ::operator new(std::size_t(huge) * sizeof(cplx), std::nothrow);
  ::operator delete(probe);
  if (probe != nullptr) GTEST_SKIP() << "this machine can allocate 32 GiB";
  block b(SCI_BLOCK_CIRCBUFF_X);
  b.set(SCI_SIZE, 3);
  b.set(SCI_VEC, itpp::cvec("1+1i 2 3-3i"));
  b.set(SCI_OUTPUT, cplx(9, 9));
  EXPECT_TRUE(clocked_io::is_crash(b.try_set(SCI_SIZE, huge)));
  EXPECT_EQ(b.get(SCI_SIZE)->get_int(), 3);
  EXPECT_EQ(b.get(SCI_PEEK_VEC)->get_cvec(), itpp::cvec("1+1i 2 3-3i"));
  // Still a working buffer of 3: writes drop the oldest, reads and playback go on.
  b.set(SCI_SINGLETON, cplx(4, 0));
  EXPECT_EQ(b.proc(ceio({{1, 1}, {0, 1}}), itpp::cvec("5 0"))->get_cvec(), itpp::cvec("3-3i 4"));
  EXPECT_EQ(b.gen(itpp::bvec("1 1"))->get_cvec(), itpp::cvec("5 5"));
  b.set(SCI_SIZE, 2);
  EXPECT_EQ(b.get(SCI_N_OF_ELEM)->get_int(), 0);
}

TEST(Circbuff, OneCallEqualsAnySplitIntoCalls) {
  const int n = 100, capacity = 4;
  // Clocks that never read an empty buffer.
  std::mt19937 g(9);
  itpp::bmat ce(n, 2);
  for (int i = 0, count = 0; i < n; ++i) {
    ce(i, 0) = g() % 3 != 0;
    count = std::min(count + int(ce(i, 0)), capacity);
    ce(i, 1) = count > 0 && g() % 2;
    count -= int(ce(i, 1));
  }
  const itpp::vec x = test_host::random_vec(n, 11);
  const itpp::bvec play = test_host::random_bits(n, 12);
  for (const twin& k : kTwins) {
    for (unsigned seed : {1u, 2u}) {
      SCOPED_TRACE(std::to_string(k.type) + " seed " + std::to_string(seed));
      const auto cuts = test_host::random_cuts(n, seed);
      block one(k.type), many(k.type);
      for (block* b : {&one, &many}) b->set(SCI_SIZE, capacity);
      const itpp::cvec y = result(k, one.proc(ce, samples(k, x)));
      EXPECT_EQ(y, clocked_io::run_in_chunks<itpp::cvec>(cuts, [&](int a, int b) {
                  return result(k, many.proc(clocked_io::rows(ce, a, b), samples(k, clocked_io::rows(x, a, b))));
                }));
      for (block* b : {&one, &many}) b->set(SCI_VEC, samples(k, itpp::vec("7 8 9")));
      const itpp::cvec z = result(k, one.gen(play));
      EXPECT_EQ(z, clocked_io::run_in_chunks<itpp::cvec>(
                       cuts, [&](int a, int b) { return result(k, many.gen(clocked_io::rows(play, a, b))); }));
      EXPECT_EQ(result(k, one.get(SCI_PEEK_VEC)), result(k, many.get(SCI_PEEK_VEC)));
      EXPECT_EQ(single(k, one.get(SCI_OUTPUT)), single(k, many.get(SCI_OUTPUT)));
    }
  }
}
