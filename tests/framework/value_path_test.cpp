// The value path moves whole arrays and reuses the storage of finished values: the elements
// a value holds must never depend on what storage it got. Built in both record layouts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "framework/guarded.h"
#include "tests/support/host.h"

using namespace SCI;
using namespace test_host;

namespace {

std::unique_ptr<sci_var> from(host_value h) { return std::unique_ptr<sci_var>(create_var(h.record())); }

// Two values of the same shape and kind through create_var, the first released (its storage
// kept for the second): the second holds its own elements, none of the first's.
TEST(ValuePath, ReusedStorageHoldsOnlyTheNewElements) {
  const itpp::vec a = random_vec(6, 1), b = random_vec(6, 2);
  const itpp::cvec ca = random_cvec(6, 3), cb = random_cvec(6, 4);
  const itpp::bvec ba = random_bits(6, 5), bb = random_bits(6, 6);
  struct {
    const char* name;
    host_value first, second;
    std::function<void(const sci_var&)> check;
  } cases[] = {
      {"vec", a, b, [&](const sci_var& v) { EXPECT_EQ(v.get_vec(), b); }},
      {"mat", itpp::mat(a._data(), 2, 3), itpp::mat(b._data(), 2, 3),
       [&](const sci_var& v) { EXPECT_EQ(v.get_mat(), itpp::mat(b._data(), 2, 3)); }},
      {"cvec", ca, cb, [&](const sci_var& v) { EXPECT_EQ(v.get_cvec(), cb); }},
      {"cmat", itpp::cmat(ca._data(), 3, 2), itpp::cmat(cb._data(), 3, 2),
       [&](const sci_var& v) { EXPECT_EQ(v.get_cmat(), itpp::cmat(cb._data(), 3, 2)); }},
      {"ivec", itpp::ivec("1 -2 3 -4 5 -6"), itpp::ivec("7 8 9 10 11 12"),
       [](const sci_var& v) { EXPECT_EQ(v.get_ivec(), itpp::ivec("7 8 9 10 11 12")); }},
      {"imat", itpp::imat("1 2 3; 4 5 6"), itpp::imat("-1 -2 -3; -4 -5 -6"),
       [](const sci_var& v) { EXPECT_EQ(v.get_imat(), itpp::imat("-1 -2 -3; -4 -5 -6")); }},
      {"bvec", ba, bb, [&](const sci_var& v) { EXPECT_EQ(v.get_bvec(), bb); }},
      {"bmat", itpp::bmat("1 1 0; 0 1 1"), itpp::bmat("0 1 1; 1 0 0"),
       [](const sci_var& v) { EXPECT_EQ(v.get_bmat(), itpp::bmat("0 1 1; 1 0 0")); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    release_var(create_var(c.first.record()));
    auto second = from(c.second);
    c.check(*second);
  }
}

// A block fed two chunks of one size, the first call's arrays reused by the second: each
// output is gain * x + offset of its own chunk.
TEST(ValuePath, StreamedChunksOfOneSizeStayApart) {
  block amp(SCI_BLOCK_AMP);
  amp.set(SCI_GAIN, 2.0);
  amp.set(SCI_OFFSET, 0.5);
  for (unsigned seed : {11u, 12u, 13u}) {
    itpp::vec x = random_vec(1000, seed);
    itpp::vec expected(1000);
    for (int i = 0; i < 1000; ++i) expected(i) = 2.0 * x(i) + 0.5;
    EXPECT_EQ(amp.proc(itpp::bvec(itpp::ones_b(1000)), x)->get_vec(), expected) << seed;
    // A wholly enabled chunk leaves its last output held.
    EXPECT_EQ(amp.proc(itpp::bvec("0 0"), itpp::vec("9 9"))->get_vec(), itpp::vec(2) = expected(999)) << seed;
  }
}

TEST(ValuePath, ReadViewGivesTheConversionsElements) {
  sci_var_vec own;
  own.value = itpp::vec("0 1 1 0");
  itpp::vec scratch;
  EXPECT_EQ(&read_view(own, scratch), &own.value);  // no copy of a value of the kind asked for

  sci_var_mat row;
  row.value = itpp::mat("0 1.9 -0.4");
  itpp::vec row_scratch;
  EXPECT_EQ(read_view(row, row_scratch), itpp::vec("0 1.9 -0.4"));
  itpp::bvec bit_scratch;
  EXPECT_EQ(read_view(own, bit_scratch), itpp::bvec("0 1 1 0"));  // the bit conversion

  sci_var_mat square;
  square.value = itpp::mat("1 2; 3 4");
  try {
    read_view(square, row_scratch);
    FAIL() << "a 2x2 matrix read as a vector";
  } catch (const sci_exception& e) {
    EXPECT_STREQ(e.get_msg(), "sci_var_mat::get_vec() - bad mat size");
  }
  sci_var_vec two;
  two.value = itpp::vec("1 2");
  EXPECT_THROW(read_view(two, bit_scratch), itpp_error);
}

TEST(ValuePath, ResultsTakeTheBlocksArrayUncopied) {
  itpp::vec y("1 2 3");
  const double* storage = y._data();
  std::unique_ptr<sci_var> v(new_vec(std::move(y)));
  auto& held = dynamic_cast<sci_var_vec&>(*v).value;
  EXPECT_EQ(held, itpp::vec("1 2 3"));
  EXPECT_EQ(held._data(), storage);
  EXPECT_EQ(y.size(), 0);

  itpp::cmat m("1+1i 2; 3 4-2i");
  std::unique_ptr<sci_var> c(new_cmat(std::move(m)));
  EXPECT_EQ(c->get_cmat(), itpp::cmat("1+1i 2; 3 4-2i"));
  EXPECT_EQ(c->get_rows(), 2);
  EXPECT_EQ(c->get_cols(), 2);
}

}  // namespace
