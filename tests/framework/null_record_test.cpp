// A null record pointer reaching the guarded layer is refused or ignored, never read.
// Built in both record layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "framework/guarded.h"
#include "tests/support/host.h"

using namespace test_host;

namespace {

bool all_zero(const var_struct& r) {
  var_struct zero{};
  return std::memcmp(&r, &zero, sizeof r) == 0;
}

TEST(NullRecord, ArgumentRecordsAreRefusedAsConversionFailures) {
  struct null_case {
    const char* name;
    int type;
    std::function<var_struct(void*, var_struct*)> call;  // gets a good clock enable to pass along
    const char* line;
  } cases[] = {
      {"set", SCI_BLOCK_AMP,
       [](void* h, var_struct*) {
         sci_if_set(h, SCI_GAIN, nullptr);
         return var_struct{};
       },
       "sci_if_set::create_var(p_s_v) thrown sci_exception :"},
      {"gen", SCI_BLOCK_WGN, [](void* h, var_struct*) { return sci_if_gen(h, nullptr); },
       "sci_if_gen::create_var(p_s_ce) thrown sci_exception :"},
      {"proc ce", SCI_BLOCK_AMP, [](void* h, var_struct* ce) { return sci_if_proc(h, nullptr, ce); },
       "sci_if_proc::create_var(p_s_ce) thrown sci_exception :"},
      // The clock enable was already converted: it must be deleted (the sanitizer run shows it).
      {"proc x", SCI_BLOCK_AMP, [](void* h, var_struct* ce) { return sci_if_proc(h, ce, nullptr); },
       "sci_if_proc::create_var(p_s_x) thrown sci_exception :"},
  };
  for (const null_case& c : cases) {
    block b(c.type);
    host_value ce(itpp::bvec("1 1"));
    clear_error_flag();
    var_struct result{};
    std::string printed = capture_stdout([&] { result = c.call(b.handle(), ce.record()); });
    report r = last_report();
    EXPECT_EQ(printed, std::string(c.line) + "create_var - null record:0\n") << c.name;
    EXPECT_EQ(r.flag, 5) << c.name;
    EXPECT_EQ(r.info, 0) << c.name;
    EXPECT_EQ(r.text, "create_var - null record") << c.name;
    EXPECT_TRUE(all_zero(result)) << c.name;
    // The block was not reached: its gain and held output are the fresh ones.
    if (c.type == SCI_BLOCK_AMP) {
      EXPECT_EQ(b.get(SCI_GAIN)->get_double(), 1.0) << c.name;
      EXPECT_EQ(b.get(SCI_OUTPUT)->get_double(), 0.0) << c.name;
    }
  }
}

TEST(NullRecord, CopyAndDeleteOfNoRecordDoNothing) {
  set_error_flag(0);
  set_error_info(0);
  set_error_text("left by the adapter");
  std::string printed = capture_stdout([] {
    sci_if_copy_var(nullptr);
    sci_if_delete_var(nullptr);
  });
  EXPECT_EQ(printed, "");
  report r = last_report();
  EXPECT_EQ(r.flag, 0);
  EXPECT_EQ(r.info, 0);
  EXPECT_EQ(r.text, "left by the adapter");
}

TEST(NullRecord, CreateVarRefusesNoRecord) {
  try {
    delete create_var(nullptr);
    FAIL() << "null record accepted";
  } catch (const sci_exception& e) {
    EXPECT_STREQ(e.get_msg(), "create_var - null record");
    EXPECT_EQ(e.get_info(), 0);
  }
}

}  // namespace
