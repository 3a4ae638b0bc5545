// The gateway as a script sees it, driven through the Scilab stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "framework/codes.h"
#include "tests/hosts/scilab/scilab_test_support.h"

using namespace scilab_test;

namespace {

// A handle is read before anything is checked about it: any pointer value gets past argument 1.
value any_handle() { return pointer(nullptr); }

bool has_event(const call_result& r, const std::string& e) {
  return std::find(r.events.begin(), r.events.end(), e) != r.events.end();
}

// Create and destroy print these banners before checking any argument, so their expected output
// starts with them; the other functions print none.
const char* kCreateHeader = "[scilab_create] ..................... \r\n";
const char* kDestroyHeader = "[scilab_destroy] ..................... \r\n";

struct refusal_case {
  const char* what;
  const char* function;
  std::vector<value> inputs;
  // number is both the value the function returns and the number internal_error formats.
  std::string printed;  // all of standard output
  int number;
};

// Lets gtest name a failing parameter by its what text instead of dumping its bytes.
void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.what; }

class ArgumentRefusal : public testing::TestWithParam<refusal_case> {};

// Each refused argument prints its line, raises its number, and stops the reading there:
// no guarded call, no output.
TEST_P(ArgumentRefusal, PrintsItsLineAndRaisesItsNumber) {
  const refusal_case& c = GetParam();
  // Every refusal raises Scilab error 999 and leaves the console empty, because no guarded call
  // was reached.
  call_result r = scilab().call(c.function, c.inputs);
  EXPECT_EQ(r.out, c.printed);
  EXPECT_EQ(r.returned, c.number);
  EXPECT_EQ(r.error_number, 999);
  EXPECT_EQ(r.error, internal_error(c.number));
  EXPECT_EQ(r.console, "");
  EXPECT_FALSE(r.output);
}

// Prefixes the create banner to a refusal line.
std::string create_line(const char* line) { return std::string(kCreateHeader) + line; }

// The numbers follow the failed check: 2 for a wrong type, 62 for a wrong shape or a non-boolean
// clock enable, 8 for complex. Trailing spaces before \r\n differ between messages and are
// compared exactly.
INSTANTIATE_TEST_SUITE_P(
    Scilab, ArgumentRefusal,
    testing::Values(
        refusal_case{"create_row", "SCI_CREATE", {real_row({1, 2})},
                     create_line("[scilab_create] Error: arg1 is a not a scalar ??? \r\n"), 62},
        refusal_case{"create_complex", "SCI_CREATE", {complex_scalar({1, 1})},
                     create_line("[scilab_create] Error: arg1 is complex ??? \r\n"), 8},
        refusal_case{"create_string", "SCI_CREATE", {string("fir")},
                     create_line("[scilab_create] Error: arg1 type is not double ??? \r\n"), 2},
        refusal_case{"create_boolean", "SCI_CREATE", {bool_row({1})},
                     create_line("[scilab_create] Error: arg1 type is not double ??? \r\n"), 2},
        refusal_case{"destroy_not_pointer", "SCI_DESTROY", {scalar(1)},
                     std::string(kDestroyHeader) + "[scilab_destroy] Error: arg1 type is not a pointer ??? \r\n", 2},
        refusal_case{"exec_not_pointer", "SCI_EXEC", {scalar(1), scalar(1)},
                     "[scilab_exec] Error: arg1 type is not a pointer ??? \r\n", 2},
        refusal_case{"exec_string", "SCI_EXEC", {any_handle(), string("reset")},
                     "[scilab_exec] Error: arg2 type is not double ???\r\n", 2},
        refusal_case{"exec_row", "SCI_EXEC", {any_handle(), real_row({1, 2})},
                     "[scilab_exec] Error: arg2 is not a scalar ??? \r\n", 62},
        // Size is tested before complexity.
        refusal_case{"exec_complex_row", "SCI_EXEC", {any_handle(), complex(1, 2, {{1, 1}, {2, 0}})},
                     "[scilab_exec] Error: arg2 is not a scalar ??? \r\n", 62},
        refusal_case{"exec_complex", "SCI_EXEC", {any_handle(), complex_scalar({1, 1})},
                     "[scilab_exec] Error: arg2 is complex ??? \r\n", 8},
        refusal_case{"get_not_pointer", "SCI_GET", {int32(1, 1, {0}), scalar(0)},
                     "[scilab_get] Error: arg1 type is not a pointer ??? \r\n", 2},
        refusal_case{"get_int32_code", "SCI_GET", {any_handle(), int32(1, 1, {0})},
                     "[scilab_get] Error: arg2 type is not double ???\r\n", 2},
        refusal_case{"get_empty", "SCI_GET", {any_handle(), real(0, 0, {})},
                     "[scilab_get] Error: arg2 is not a scalar ??? \r\n", 62},
        refusal_case{"get_complex", "SCI_GET", {any_handle(), complex_scalar({0, 1})},
                     "[scilab_get] Error: arg2 is complex ??? \r\n", 8},
        refusal_case{"set_not_pointer", "SCI_SET", {string("h"), scalar(1), scalar(1)},
                     "[scilab_set] Error: arg1 type is not a pointer ??? \r\n", 2},
        refusal_case{"set_boolean_code", "SCI_SET", {any_handle(), bool_row({1}), scalar(1)},
                     "[scilab_set] Error: arg2 type is not double ???\r\n", 2},
        refusal_case{"set_row_code", "SCI_SET", {any_handle(), real(2, 1, {1, 2}), scalar(1)},
                     "[scilab_set] Error: arg2 is not a scalar ??? \r\n", 62},
        refusal_case{"set_complex_code", "SCI_SET", {any_handle(), complex_scalar({1, -1}), scalar(1)},
                     "[scilab_set] Error: arg2 is complex ??? \r\n", 8},
        refusal_case{"set_string_data", "SCI_SET", {any_handle(), scalar(1), string("x")},
                     "[scilab_set] Error: arg3 type is not supported ???\r\n", 2},
        refusal_case{"set_pointer_data", "SCI_SET", {any_handle(), scalar(1), any_handle()},
                     "[scilab_set] Error: arg3 type is not supported ???\r\n", 2},
        refusal_case{"gen_not_pointer", "SCI_GEN", {scalar(1), bool_row({1})},
                     "[scilab_gen] Error: arg1 type is not a pointer ??? \r\n", 2},
        refusal_case{"gen_real_ce", "SCI_GEN", {any_handle(), real_row({1, 0, 1})},
                     "[scilab_gen] Error: arg2 is not boolean ??? \r\n", 62},
        refusal_case{"proc_not_pointer", "SCI_PROC", {scalar(1), bool_row({1}), scalar(1)},
                     "[scilab_proc] Error: arg1 type is not a pointer ??? \r\n", 2},
        refusal_case{"proc_int_ce", "SCI_PROC", {any_handle(), int32(1, 1, {1}), scalar(1)},
                     "[scilab_proc] Error: arg2 is not boolean ??? \r\n", 62},
        refusal_case{"proc_string_data", "SCI_PROC", {any_handle(), bool_row({1}), string("x")},
                     "[scilab_proc] Error: arg3 type is not supported ???\r\n", 2}),
    [](const testing::TestParamInfo<refusal_case>& info) { return std::string(info.param.what); });

TEST(ScilabGateway, ArgumentOneRefusedStopsTheReading) {
  // Both arguments are bad, but only the first is reported.
  call_result r = scilab().call("SCI_GEN", {scalar(1), real_row({1, 0, 1})});
  EXPECT_EQ(r.returned, 2);
  EXPECT_EQ(r.out, "[scilab_gen] Error: arg1 type is not a pointer ??? \r\n");
  // The event log shows that position 1 was read and position 2 never was.
  EXPECT_TRUE(has_event(r, "getVarAddressFromPosition 1"));
  EXPECT_FALSE(has_event(r, "getVarAddressFromPosition 2"));
}

struct guarded_case {
  const char* what;
  const char* function;
  std::vector<value> inputs;
  std::string printed;
  // text and info form the console record; flag is the layer's code, which is both returned and
  // formatted by internal_error.
  std::string text;
  int info;
  int flag;
};

void PrintTo(const guarded_case& c, std::ostream* os) { *os << c.what; }

class GuardedFailure : public testing::TestWithParam<guarded_case> {};

// A failed guarded call: the layer's line and the function's "Error by" line on standard
// output, the error record on the console, the layer's code raised, no output.
TEST_P(GuardedFailure, ShowsTheRecordAndRaisesTheFlag) {
  const guarded_case& c = GetParam();
  call_result r = scilab().call(c.function, c.inputs);
  EXPECT_EQ(r.out, c.printed);
  EXPECT_EQ(r.console, record_text(c.text, c.info));
  EXPECT_EQ(r.returned, c.flag);
  EXPECT_EQ(r.error_number, 999);
  EXPECT_EQ(r.error, internal_error(c.flag));
  EXPECT_FALSE(r.output);
  // Guarded failures report through the record and must not go through printError, unlike API
  // refusals.
  EXPECT_FALSE(has_event(r, "printError " + std::to_string(c.flag)));
}

// Create returns 1, destroy 5, exec 3, and get, set, gen and proc 2. -3.7 truncates to -3, while
// 1e10 and NaN are both reported as INT_MIN. A handle of 0 prints as 0x0. A bad bit fails the
// conversion with code 5 and info -1.
INSTANTIATE_TEST_SUITE_P(
    Scilab, GuardedFailure,
    testing::Values(
        guarded_case{"create_zero", "SCI_CREATE", {scalar(0)},
                     std::string(kCreateHeader) +
                         "sci_if_create::sci_create() thrown sci_exception :sci_base::create - unknown type:0\n"
                         "[scilab_create] Error by sci_if_create() ???\r\n",
                     "sci_base::create - unknown type", 0, 1},
        guarded_case{"create_42", "SCI_CREATE", {scalar(42)},
                     std::string(kCreateHeader) +
                         "sci_if_create::sci_create() thrown sci_exception :sci_base::create - unknown type:42\n"
                         "[scilab_create] Error by sci_if_create() ???\r\n",
                     "sci_base::create - unknown type", 42, 1},
        // Codes are truncated toward zero, not rounded down.
        guarded_case{"create_negative_fraction", "SCI_CREATE", {scalar(-3.7)},
                     std::string(kCreateHeader) +
                         "sci_if_create::sci_create() thrown sci_exception :sci_base::create - unknown type:-3\n"
                         "[scilab_create] Error by sci_if_create() ???\r\n",
                     "sci_base::create - unknown type", -3, 1},
        // A number no int holds (or NaN) names no block type: refused like any unknown code.
        guarded_case{"create_beyond_int", "SCI_CREATE", {scalar(1e10)},
                     std::string(kCreateHeader) +
                         "sci_if_create::sci_create() thrown sci_exception :sci_base::create - unknown type:"
                         "-2147483648\n[scilab_create] Error by sci_if_create() ???\r\n",
                     "sci_base::create - unknown type", INT_MIN, 1},
        guarded_case{"create_nan", "SCI_CREATE", {scalar(std::nan(""))},
                     std::string(kCreateHeader) +
                         "sci_if_create::sci_create() thrown sci_exception :sci_base::create - unknown type:"
                         "-2147483648\n[scilab_create] Error by sci_if_create() ???\r\n",
                     "sci_base::create - unknown type", INT_MIN, 1},
        guarded_case{"destroy", "SCI_DESTROY", {any_handle()},
                     std::string(kDestroyHeader) + "p_sci = 0x0 \r\n" +
                         "sci_if_destroy::sci_destroy(p_sci_base) thrown sci_exception :sci_if_destroy - unknown "
                         "handle:0\n[scilab_destroy] Error by sci_if_destroy() ???\r\n",
                     "sci_if_destroy - unknown handle", 0, 5},
        // exec alone prints no "Error by" line.
        guarded_case{"exec", "SCI_EXEC", {any_handle(), scalar(SCI_RESET)},
                     "sci_if_exec::sci_exec(p_sci_base, command) thrown sci_exception :sci_if_exec - unknown handle:0\n",
                     "sci_if_exec - unknown handle", 0, 3},
        guarded_case{"get", "SCI_GET", {any_handle(), scalar(SCI_TYPE)},
                     "sci_if_get::sci_get(p_sci_base, param) thrown sci_exception :sci_if_get - unknown handle:0\n"
                     "[scilab_get] Error by sci_if_get() ???\r\n",
                     "sci_if_get - unknown handle", 0, 2},
        guarded_case{"set", "SCI_SET", {any_handle(), scalar(SCI_OUTPUT), int32(2, 2, {1, 2, 3, 4})},
                     "sci_if_set::sci_set(p_sci_base, param, p_sci_var) thrown sci_exception :sci_if_set - unknown "
                     "handle:0\n[scilab_set] Error by sci_if_set() ???\r\n",
                     "sci_if_set - unknown handle", 0, 2},
        guarded_case{"gen", "SCI_GEN", {any_handle(), bool_row({1, 0})},
                     "sci_if_gen::sci_gen(p_sci_base, p_sci_var_ce) thrown sci_exception :sci_if_gen - unknown "
                     "handle:0\n[scilab_gen] Error by sci_if_gen() ???\r\n",
                     "sci_if_gen - unknown handle", 0, 2},
        // A boolean matrix holding 2 fails the bit conversion: a crash of the conversion step.
        guarded_case{"gen_bad_bit", "SCI_GEN", {any_handle(), bool_row({1, 2})},
                     "sci_if_gen::create_var(p_s_ce) CRASHED !!!\n[scilab_gen] Error by sci_if_gen() ???\r\n",
                     "sci_if_gen::create_var(p_s_ce) CRASHED !!!", -1, 5},
        guarded_case{"proc", "SCI_PROC", {any_handle(), booleans(2, 1, {1, 1}), complex(2, 1, {{1, 2}, {3, 4}})},
                     "sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) thrown sci_exception :sci_if_proc - "
                     "unknown handle:0\n[scilab_proc] Error by sci_if_proc() ???\r\n",
                     "sci_if_proc - unknown handle", 0, 2}),
    [](const testing::TestParamInfo<guarded_case>& info) { return std::string(info.param.what); });

struct api_case {
  const char* what;
  const char* function;
  std::vector<value> inputs;
  // The test reads a null entry as an input the API refuses on its own, with API_ERR_TYPE.
  const char* entry;  // the entry made to fail; null when the input itself is refused
};

void PrintTo(const api_case& c, std::ostream* os) { *os << c.what; }

class ApiRefusal : public testing::TestWithParam<api_case> {};

// An API refusal while reading: printError, then the Scilab error with the API's number,
// which the function returns; no guarded call is made.
TEST_P(ApiRefusal, PrintsTheErrorAndRaisesTheApiNumber) {
  const api_case& c = GetParam();
  // A forced failure uses 4242, a number no check produces by itself, so the returned value can
  // only come from the failing entry.
  const int number = c.entry ? 4242 : API_ERR_TYPE;
  if (c.entry) fail_next(c.entry, number);
  call_result r = scilab().call(c.function, c.inputs);
  EXPECT_EQ(r.returned, number);
  EXPECT_EQ(r.error_number, 999);
  EXPECT_EQ(r.error, api_error(number));
  // printError must come immediately before a Scierror 999 carrying the API's text for the same
  // number.
  auto printed = std::find(r.events.begin(), r.events.end(), "printError " + std::to_string(number));
  ASSERT_NE(printed, r.events.end());
  ASSERT_NE(printed + 1, r.events.end());
  EXPECT_EQ(*(printed + 1), "Scierror 999 " + api_error(number));
  // No "sci_if" text on standard output means no guarded call was made.
  EXPECT_EQ(r.out.find("sci_if"), std::string::npos) << r.out;
  EXPECT_FALSE(r.output);
}

// Each case forces the read entry that its argument's type takes, from the address lookup down to
// integer reads. int8 needs no forced failure because the API refuses it.
INSTANTIATE_TEST_SUITE_P(
    Scilab, ApiRefusal,
    testing::Values(
        api_case{"create_address", "SCI_CREATE", {scalar(1)}, "getVarAddressFromPosition"},
        api_case{"destroy_pointer", "SCI_DESTROY", {any_handle()}, "getPointer"},
        api_case{"gen_ce", "SCI_GEN", {any_handle(), bool_row({1})}, "getMatrixOfBoolean"},
        api_case{"set_type", "SCI_SET", {any_handle(), scalar(1), scalar(2)}, "getVarType"},
        api_case{"set_real", "SCI_SET", {any_handle(), scalar(1), scalar(2)}, "getMatrixOfDouble"},
        api_case{"set_bool", "SCI_SET", {any_handle(), scalar(1), bool_row({1})}, "getMatrixOfBoolean"},
        api_case{"proc_complex", "SCI_PROC", {any_handle(), bool_row({1}), complex_scalar({1, 2})},
                 "getComplexMatrixOfDouble"},
        api_case{"proc_int32", "SCI_PROC", {any_handle(), bool_row({1}), int32(1, 1, {3})}, "getMatrixOfInteger32"},
        // The API reads integer matrices of 32 bits only.
        api_case{"proc_int8", "SCI_PROC", {any_handle(), bool_row({1}), int8(1, 2, {3, 4})}, nullptr}),
    [](const testing::TestParamInfo<api_case>& info) { return std::string(info.param.what); });

// getScalarDouble reports by its result, which becomes the function's own error number.
TEST(ScilabGateway, ScalarReadFailureBecomesInternalError) {
  // Here the failure number travels through internal_error instead of printError, and nothing is
  // printed, since SCI_GET prints no banner.
  fail_next("getScalarDouble", 55);
  call_result r = scilab().call("SCI_GET", {any_handle(), scalar(0)});
  EXPECT_EQ(r.returned, 55);
  EXPECT_EQ(r.error, internal_error(55));
  EXPECT_FALSE(has_event(r, "printError 55"));
  EXPECT_EQ(r.out, "");
}

// The input and output ranges of the seven functions: fourteen rules.
struct count_rule {
  const char* function;
  int min_in, max_in;
  // Inclusive bounds on input and output counts.
  int min_out, max_out;
};
// Seven functions, each with an input rule and an output rule. Only destroy, exec and set accept
// zero outputs.
const count_rule kCountRules[] = {
    {"SCI_CREATE", 1, 1, 1, 1}, {"SCI_DESTROY", 1, 1, 0, 1}, {"SCI_EXEC", 2, 2, 0, 1}, {"SCI_GEN", 2, 2, 1, 1},
    {"SCI_GET", 2, 2, 1, 1},    {"SCI_PROC", 3, 3, 1, 1},    {"SCI_SET", 3, 3, 0, 1},
};

// Inputs that get past the counts and then fail early, without creating anything.
std::vector<value> count_inputs(const char* function, int n) {
  // The first argument is a pointer except for SCI_CREATE, and every other argument is scalar 0.
  // For example, ("SCI_GET", 2) gives {pointer(nullptr), scalar(0)}, which passes the counts and
  // stops at the unknown handle.
  std::vector<value> v;
  for (int k = 0; k < n; ++k) v.push_back(k == 0 && std::string(function) != "SCI_CREATE" ? any_handle() : scalar(0));
  return v;
}

bool count_refused(const call_result& r, const char* what) {
  // A count refusal is Scilab error 77 whose text names "input" or "output".
  return r.error_number == 77 && r.error.find(std::string("Wrong number of ") + what) != std::string::npos;
}

// Every count just outside a range is refused before any argument is read, the function
// returning 0; the counts at the ends of the range get past the check.
TEST(ScilabGateway, ArgumentCountRules) {
  for (const count_rule& c : kCountRules) {
    SCOPED_TRACE(c.function);
    // Outputs stay at max_out while inputs vary, so only the input count can fall outside its
    // range.
    const int some_out = c.max_out;
    for (int n = c.min_in - 1; n <= c.max_in + 1; ++n) {
      // For a range starting at 0 the count -1 is skipped. For example, SCI_DESTROY's outputs are
      // tried with 0, 1 and 2.
      if (n < 0) continue;
      call_result r = scilab().call(c.function, count_inputs(c.function, n), some_out);
      const bool outside = n < c.min_in || n > c.max_in;
      EXPECT_EQ(count_refused(r, "input"), outside) << n << " inputs: " << r.error;
      if (outside) {
        EXPECT_EQ(r.returned, 0);
        EXPECT_FALSE(has_event(r, "getVarAddressFromPosition 1"));
        EXPECT_EQ(r.out.find("sci_if"), std::string::npos);
      }
    }
    for (int n = c.min_out - 1; n <= c.max_out + 1; ++n) {
      if (n < 0) continue;
      // Inputs stay at min_in, so only the output count can fall outside its range.
      call_result r = scilab().call(c.function, count_inputs(c.function, c.min_in), n);
      const bool outside = n < c.min_out || n > c.max_out;
      EXPECT_EQ(count_refused(r, "output"), outside) << n << " outputs: " << r.error;
      if (outside) {
        EXPECT_EQ(r.returned, 0);
        EXPECT_FALSE(has_event(r, "getVarAddressFromPosition 1"));
      }
    }
    // The ranges themselves, as the API's checks were given them.
    call_result r = scilab().call(c.function, count_inputs(c.function, c.min_in), c.max_out);
    EXPECT_TRUE(has_event(r, "check input " + std::to_string(c.min_in) + " " + std::to_string(c.max_in)));
    EXPECT_TRUE(has_event(r, "check output " + std::to_string(c.min_out) + " " + std::to_string(c.max_out)));
  }
}

// Scilab passes -1 inputs for a function called without parentheses.
TEST(ScilabGateway, NegativeInputCountIsStoredBackAsZero) {
  // Row 7 is SCI_DESTROY. An input count of -1 is written back as 0, which the rule of one input
  // then refuses with the message shown.
  call_result r = scilab().call_number(7, {}, -1, 1);
  EXPECT_EQ(r.input_count, 0);
  EXPECT_EQ(r.returned, 0);
  EXPECT_EQ(r.error, "SCI_DESTROY: Wrong number of input argument(s): 1 to 1 expected.\n");
}

TEST(ScilabGateway, FunctionNumbersOutsideTheTableDoNothing) {
  // Only rows 1 to 7 exist. Any other number returns 0 without events, output or an error.
  for (int k : {-1, 0, 8, 9, 1000}) {
    SCOPED_TRACE(k);
    call_result r = scilab().call_number(k, {scalar(1)}, 1, 1);
    EXPECT_EQ(r.entry_returned, 0);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.error_number, 0);
  }
}

TEST(ScilabGateway, RowsRouteToTheirFunctions) {
  const char* names[] = {"SCI_CREATE", "SCI_SET", "SCI_GET", "SCI_EXEC", "SCI_GEN", "SCI_PROC", "SCI_DESTROY"};
  for (int k = 1; k <= 7; ++k) {
    // Zero inputs fail every function's count check first, so the first event and the start of the
    // error text both name the routed function.
    call_result r = scilab().call_number(k, {}, 0, 1);  // every function refuses 0 inputs
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.front(), std::string("sci_gateway ") + names[k - 1]);
    // rfind with position 0 tests that the error text begins with the name.
    EXPECT_EQ(r.error.rfind(names[k - 1], 0), 0u) << r.error;
    EXPECT_EQ(r.entry_returned, 0);
  }
}

TEST(ScilabGateway, AllocatesTheApiContextOnceWhenTheHostHasNone) {
  // With the context dropped, two calls must add exactly one heap block of pointer size, made in
  // scilab_gate.cpp. The context is therefore made once and reused.
  drop_api_context();
  const std::size_t before = heap_allocations().size();
  scilab().call("SCI_GET", {any_handle()});
  scilab().call("SCI_GET", {any_handle()});
  std::vector<heap_block> heap = heap_allocations();
  ASSERT_EQ(heap.size(), before + 1);
  EXPECT_EQ(heap.back().size, sizeof(void*));
  const std::string file = heap.back().file;
  EXPECT_EQ(file.substr(file.size() - std::string("scilab_gate.cpp").size()), "scilab_gate.cpp");
  EXPECT_GT(heap.back().line, 0);
}

TEST(ScilabGateway, ExportsOnlyItsEntryPoint) {
  EXPECT_NE(scilab().symbol("sci_gate_function_"), nullptr);
  // Besides the entry point, the table, the error flag and text with their setters, and two
  // internal C++ functions must all stay out of the symbol table.
  for (const char* hidden : {"gateway_table", "sci_error_flag", "sci_error_text", "set_error_flag", "set_error_text",
                             "_Z13sci_if_createi", "_Z14set_error_flagi"})
    EXPECT_EQ(scilab().symbol(hidden), nullptr) << hidden;
}

}  // namespace
