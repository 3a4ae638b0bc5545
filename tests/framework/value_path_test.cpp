// The value path moves whole arrays and reuses the storage of finished values: the elements
// a value holds must never depend on what storage it got. Built in both record layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/guarded.h"
#include "tests/support/host.h"

using namespace SCI;
using namespace test_host;

namespace {

std::unique_ptr<sci_var> from(host_value h) { return std::unique_ptr<sci_var>(create_var(h.record())); }

// Two values through create_var, the first released so its storage is kept for the second.
struct two_values {
  const char* name;
  host_value first, second;
  std::function<void(const sci_var&)> check;  // what the second must hold
};

template <std::size_t N>
void expect_second_holds_its_own(two_values (&cases)[N]) {
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    release_var(create_var(c.first.record()));
    auto second = from(c.second);
    c.check(*second);
  }
}

// Two values of the same shape and kind through create_var, the first released (its storage
// kept for the second): the second holds its own elements, none of the first's.
TEST(ValuePath, ReusedStorageHoldsOnlyTheNewElements) {
  const itpp::vec a = random_vec(6, 1), b = random_vec(6, 2);
  const itpp::cvec ca = random_cvec(6, 3), cb = random_cvec(6, 4);
  const itpp::bvec ba = random_bits(6, 5), bb = random_bits(6, 6);
  two_values cases[] = {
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
  expect_second_holds_its_own(cases);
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

// Storage given back by one value may serve the next value of the same element count,
// whatever its shape or kind of container: each value keeps its own shape and elements,
// and storage of another count is never handed out.
TEST(ValuePath, ReusedStorageTakesTheNewShape) {
  two_values cases[] = {
      {"vec 6 then mat 2x3", itpp::vec("1 2 3 4 5 6"), itpp::mat("7 8 9; 10 11 12"),
       [](const sci_var& v) {
         EXPECT_EQ(v.get_rows(), 2);
         EXPECT_EQ(v.get_cols(), 3);
         EXPECT_EQ(v.get_mat(), itpp::mat("7 8 9; 10 11 12"));
       }},
      {"mat 2x3 then mat 3x2", itpp::mat("1 2 3; 4 5 6"), itpp::mat("7 8; 9 10; 11 12"),
       [](const sci_var& v) {
         EXPECT_EQ(v.get_rows(), 3);
         EXPECT_EQ(v.get_cols(), 2);
         EXPECT_EQ(v.get_mat(), itpp::mat("7 8; 9 10; 11 12"));
       }},
      {"mat 2x3 then vec 6", itpp::mat("1 2 3; 4 5 6"), itpp::vec("-1 -2 -3 -4 -5 -6"),
       [](const sci_var& v) {
         EXPECT_EQ(v.get_rows(), 6);
         EXPECT_EQ(v.get_vec(), itpp::vec("-1 -2 -3 -4 -5 -6"));
       }},
      {"vec 8 then vec 4", itpp::vec("1 2 3 4 5 6 7 8"), itpp::vec("9 10 11 12"),
       [](const sci_var& v) { EXPECT_EQ(v.get_vec(), itpp::vec("9 10 11 12")); }},
      {"vec 3 then vec 5", itpp::vec("1 2 3"), itpp::vec("4 5 6 7 8"),
       [](const sci_var& v) { EXPECT_EQ(v.get_vec(), itpp::vec("4 5 6 7 8")); }},
      {"bmat 2x2 then bvec 4", itpp::bmat("1 1; 1 1"), itpp::bvec("0 1 0 0"),
       [](const sci_var& v) { EXPECT_EQ(v.get_bvec(), itpp::bvec("0 1 0 0")); }},
      {"imat 1x4 then imat 2x2", itpp::imat("1 2 3 4"), itpp::imat("5 6; 7 8"),
       [](const sci_var& v) { EXPECT_EQ(v.get_imat(), itpp::imat("5 6; 7 8")); }},
      {"cvec 2 then cmat 1x2", itpp::cvec("1+1i 2+2i"), itpp::cmat("3-1i 4-2i"),
       [](const sci_var& v) { EXPECT_EQ(v.get_cmat(), itpp::cmat("3-1i 4-2i")); }},
  };
  expect_second_holds_its_own(cases);
}

// More finished values than the spare arrays hold, all of one size, then as many new
// values: each new one holds its own elements and no two share storage.
TEST(ValuePath, ManyReleasedValuesThenManyNewOnes) {
  const int n = 10;
  for (int k = 0; k < n; ++k) release_var(new_vec(itpp::vec(5) = double(k)));
  std::vector<std::unique_ptr<sci_var>> values;
  for (int k = 0; k < n; ++k) values.emplace_back(new_vec(itpp::vec(5) = 100.0 + k));
  for (int k = 0; k < n; ++k) EXPECT_EQ(values[k]->get_vec(), itpp::vec(5) = 100.0 + k) << k;
  std::vector<const double*> storage;
  for (auto& v : values) storage.push_back(dynamic_cast<sci_var_vec&>(*v).value._data());
  std::sort(storage.begin(), storage.end());
  EXPECT_EQ(std::adjacent_find(storage.begin(), storage.end()), storage.end());
}

// A result with no elements and one released empty leave the next values whole.
TEST(ValuePath, EmptyValuesOnThePath) {
  release_var(new_vec(itpp::vec()));
  release_var(new_mat(itpp::mat(0, 0)));
  release_var(nullptr);
  std::unique_ptr<sci_var> v(new_vec(itpp::vec("1 2")));
  EXPECT_EQ(v->get_vec(), itpp::vec("1 2"));
  std::unique_ptr<sci_var> e(new_vec(itpp::vec()));
  EXPECT_EQ(e->get_rows(), 0);
  std::unique_ptr<sci_var> m(new_mat(itpp::mat(0, 0)));
  EXPECT_EQ(m->get_rows(), 0);
  EXPECT_EQ(m->get_cols(), 0);
}

}  // namespace
