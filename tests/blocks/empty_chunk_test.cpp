// A host streaming in chunks sends an empty one sooner or later: every block type takes it,
// returns an empty result of its own kind and changes nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/runnable.h"

using namespace test_host;

namespace {

// Types that still refuse an empty chunk; their fixes are under way. Empty this list as they land.
const std::set<std::string> kNotYetEmptySafe = {};

bool is_matrix_kind(int code) { return code % 4 == 2; }

// The empty chunk as a host may send it: records of the kinds the block reads, either 0x0 or
// keeping their width (0x2 clocks, 0xW input rows).
struct empty_form {
  const char* what;
  bool keep_width;
};
const empty_form kForms[] = {{"0x0", false}, {"0 x width", true}};

host_value empty_clocks(const runnable& r, bool keep_width) {
  if (r.two_clocks) return host_value::raw(VAR_BMAT, 0, keep_width ? 2 : 0, {});
  return itpp::bvec();
}

host_value empty_input(const runnable& r, bool keep_width) {
  const int code = r.input(0, 0).record()->sci_type;
  if (!is_matrix_kind(code)) return host_value::raw(code, 0, 1, {});
  return host_value::raw(code, 0, keep_width ? r.input_cols : 0, {});
}

report empty_call(block& b, const runnable& r, const empty_form& f, std::unique_ptr<SCI::sci_var>* out) {
  if (r.op == stream_op::gen) return b.try_gen(empty_clocks(r, f.keep_width), out);
  return b.try_proc(empty_clocks(r, f.keep_width), empty_input(r, f.keep_width), out);
}

// Noise sources draw from one generator, so two of them agree only in shape.
void expect_same_state(block& a, block& b, const runnable& r) {
  const std::vector<seen_value> pa = probe(a, r), pb = probe(b, r);
  if (!r.random) {
    EXPECT_EQ(pa, pb);
    return;
  }
  ASSERT_EQ(pa.size(), pb.size());
  for (std::size_t k = 0; k < pa.size(); ++k) EXPECT_TRUE(pa[k].same_shape(pb[k])) << pa[k] << " vs " << pb[k];
}

class EmptyChunk : public ::testing::TestWithParam<runnable> {};

TEST_P(EmptyChunk, ReturnsAnEmptyResultAndChangesNothing) {
  const runnable& r = GetParam();
  if (kNotYetEmptySafe.count(r.name)) GTEST_SKIP() << r.name << " still refuses an empty chunk";
  for (const empty_form& f : kForms) {
    SCOPED_TRACE(f.what);
    block with(r.type), without(r.type);
    r.setup(with);
    r.setup(without);
    std::unique_ptr<SCI::sci_var> y;
    // Before any clock, then between two chunks.
    for (int before : {0, 5}) {
      if (before) {
        ASSERT_EQ(stream(with, r, before, 11, nullptr).flag, 0);
        ASSERT_EQ(stream(without, r, before, 11, nullptr).flag, 0);
      }
      report rep{};
      const std::string printed = capture_stdout([&] { rep = empty_call(with, r, f, &y); });
      ASSERT_EQ(rep.flag, 0) << rep.text;
      EXPECT_EQ(printed, "");
      EXPECT_EQ(y->get_type(), r.result_type);
      EXPECT_EQ(y->get_rows(), 0);
      EXPECT_EQ(y->get_cols(), is_matrix_kind(r.result_type) ? 0 : 1);  // a vector reports one column
      expect_same_state(with, without, r);
    }
    std::unique_ptr<SCI::sci_var> after_empty, plain;
    ASSERT_EQ(stream(with, r, 7, 12, &after_empty).flag, 0);
    ASSERT_EQ(stream(without, r, 7, 12, &plain).flag, 0);
    if (r.random)
      EXPECT_TRUE(seen(*after_empty).same_shape(seen(*plain)));
    else
      EXPECT_EQ(seen(*after_empty), seen(*plain));
    expect_same_state(with, without, r);
  }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, EmptyChunk, ::testing::ValuesIn(runnable_types()),
                         [](const ::testing::TestParamInfo<runnable>& info) { return info.param.name; });

}  // namespace
