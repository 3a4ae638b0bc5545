// libtandrel_cgw.so driven through the stand-in ScicosLab interpreter.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "framework/codes.h"
#include "hosts/scicoslab/libscilab.h"
#include "tests/hosts/scicoslab/script_values.h"

using namespace scicoslab_test;
using scicoslab_host::outcome;

namespace {

variable null_handle() { return variable::handle(0); }

const std::string kCreateOpen = "[scicoslab_create] ..................... \r\n";
const std::string kCreateClose = "[scicoslab_create] +++++++++++++++++++++ \r\n";
const std::string kDestroyOpen = "[scicoslab_destroy] ..................... \r\n";
const std::string kDestroyClose = "[scicoslab_destroy] +++++++++++++++++++++ \r\n";

void expect_nothing_left(const outcome& r) {
  EXPECT_EQ(r.output_position, 0);
  EXPECT_FALSE(r.output.has_value());
}

}  // namespace

TEST(ScicosLabGateway, ExportsOnlyItsEntryPoint) {
  host();
  void* gateway = dlopen(TANDREL_CGW_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(gateway, nullptr);
  EXPECT_NE(dlsym(gateway, "sci_gate_function_"), nullptr);
  // The error record and the core stay inside: another deliverable in the same process
  // must not bind to them.
  for (const char* hidden : {"sci_error_flag", "sci_error_info", "sci_error_text", "_Z14set_error_textPKc",
                             "_Z13sci_if_createi", "_Z10create_varP10var_struct"})
    EXPECT_EQ(dlsym(gateway, hidden), nullptr) << hidden;
  dlclose(gateway);

  for (const host_entry_ordinal& e : host_entry_ordinals)
    EXPECT_NE(dlsym(RTLD_DEFAULT, e.role), nullptr) << e.role << " (ordinal " << e.ordinal << ")";
}

TEST(ScicosLabGateway, FunctionNumbersSelectTableRows) {
  const char* names[] = {"sci_create", "sci_set", "sci_get", "sci_exec", "sci_gen", "sci_proc", "sci_destroy"};
  for (int k = 1; k <= 7; ++k) {
    outcome r = host().call_number(k, {}, 1, 0);
    ASSERT_EQ(r.names_called.size(), 1u) << k;
    EXPECT_EQ(r.names_called[0], names[k - 1]);
    EXPECT_NE(r.refusal, "");  // no inputs: every function refuses the count
  }
  // The final row and anything beyond the table call nothing.
  for (int k : {0, -3, 8, 9, 1000}) {
    outcome r = host().call_number(k, {code(1)}, 1, 1);
    EXPECT_TRUE(r.names_called.empty()) << k;
    EXPECT_EQ(r.refusal, "");
    EXPECT_EQ(r.errors_raised, 0);
    EXPECT_EQ(r.printed, "");
  }
}

TEST(ScicosLabGateway, NegativeInputCountIsReadAsZero) {
  outcome r = host().call_number(1, {code(1)}, 1, -1);
  EXPECT_EQ(r.inputs_left, 0);
  EXPECT_EQ(r.refusal, "sci_create: wrong number of input arguments (0)");
  EXPECT_EQ(r.errors_raised, 0);
  expect_nothing_left(r);
}

TEST(ScicosLabGateway, RefusedCountReturnsAtOnce) {
  struct count_case {
    const char* script;
    std::vector<variable> inputs;
    int outputs;
    const char* refused;  // which count
    std::string printed;
  };
  const std::vector<count_case> cases = {
      {"sci_create", {}, 1, "input", kCreateOpen},
      {"sci_create", {code(1), code(1)}, 1, "input", kCreateOpen},
      {"sci_create", {code(1)}, 0, "output", kCreateOpen},
      {"sci_create", {code(1)}, 2, "output", kCreateOpen},
      {"sci_set", {null_handle(), code(4)}, 1, "input", ""},
      {"sci_get", {null_handle(), code(0), code(0)}, 1, "input", ""},
      {"sci_get", {null_handle(), code(0)}, 2, "output", ""},
      {"sci_exec", {null_handle()}, 1, "input", ""},
      {"sci_gen", {null_handle(), bits({1})}, 0, "output", ""},
      {"sci_gen", {null_handle()}, 1, "input", ""},
      {"sci_proc", {null_handle(), bits({1})}, 1, "input", ""},
      {"sci_proc", {null_handle(), bits({1}), row({1})}, 2, "output", ""},
      {"sci_destroy", {null_handle(), null_handle()}, 1, "input", kDestroyOpen},
  };
  for (const count_case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " with " + std::to_string(c.inputs.size()) + " inputs, " +
                 std::to_string(c.outputs) + " outputs");
    outcome r = host().call(c.script, c.inputs, c.outputs);
    EXPECT_EQ(r.refusal, std::string(c.script) + ": wrong number of " + c.refused + " arguments (" +
                             std::to_string(std::string(c.refused) == "input" ? c.inputs.size() : c.outputs) + ")");
    EXPECT_EQ(r.errors_raised, 0);
    EXPECT_EQ(r.printed, c.printed);
    expect_nothing_left(r);
  }
}

TEST(ScicosLabGateway, RefusedReadReturnsAtOnce) {
  struct read_case {
    const char* script;
    std::vector<variable> inputs;
    int refused_argument;
    std::string printed;
  };
  const std::vector<read_case> cases = {
      {"sci_create", {variable::string("fir")}, 1, kCreateOpen},
      {"sci_create", {bits({1})}, 1, kCreateOpen},
      {"sci_get", {code(5), code(0)}, 1, ""},  // a number is not a pointer variable
      {"sci_get", {null_handle(), variable::string("type")}, 2, ""},
      {"sci_exec", {null_handle(), variable::complex_matrix(1, 1, {1}, {1})}, 2, ""},
      {"sci_set", {code(0), code(4), row({1})}, 1, ""},
      {"sci_gen", {null_handle(), row({1, 0})}, 2, ""},  // the clock enable must be boolean
      {"sci_proc", {null_handle(), variable::integer_matrix(1, 1, {1}), row({1})}, 2, ""},
      {"sci_destroy", {code(3)}, 1, kDestroyOpen},
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " argument " + std::to_string(c.refused_argument));
    outcome r = host().call(c.script, c.inputs);
    EXPECT_EQ(r.refusal, "argument " + std::to_string(c.refused_argument) + ": wrong type");
    EXPECT_EQ(r.errors_raised, 0);
    EXPECT_EQ(r.printed, c.printed);
    expect_nothing_left(r);
  }
}

TEST(ScicosLabGateway, FailedGuardedCallRaisesHostErrorWithTheLayerCode) {
  struct failure_case {
    const char* script;
    std::vector<variable> inputs;
    int flag;
    std::string text;
    int info;
  };
  const std::vector<failure_case> cases = {
      {"sci_create", {code(0)}, 1, "sci_base::create - unknown type", 0},
      {"sci_create", {code(42)}, 1, "sci_base::create - unknown type", 42},
      {"sci_create", {code(-7.9)}, 1, "sci_base::create - unknown type", -7},  // the host truncates
      {"sci_get", {null_handle(), code(SCI_TYPE)}, 2, "sci_if_get - unknown handle", 0},
      {"sci_get", {variable::handle(4096), code(SCI_TYPE)}, 2, "sci_if_get - unknown handle", 0},
      {"sci_get", {variable::handle(1e30), code(SCI_TYPE)}, 2, "sci_if_get - unknown handle", 0},
      {"sci_get", {variable::handle(-1), code(SCI_TYPE)}, 2, "sci_if_get - unknown handle", 0},
      {"sci_exec", {null_handle(), code(SCI_RESET)}, 3, "sci_if_exec - unknown handle", 0},
      {"sci_destroy", {null_handle()}, 5, "sci_if_destroy - unknown handle", 0},
      {"sci_set", {null_handle(), code(SCI_TAPS), row({1, 2, 3})}, 2, "sci_if_set - unknown handle", 0},
      {"sci_set",
       {null_handle(), code(SCI_TAPS), variable::integer_matrix(2, 1, {1, 2})},
       2,
       "sci_if_set - unknown handle",
       0},
      {"sci_set", {null_handle(), code(SCI_OUTPUT), bits({1, 0, 1})}, 2, "sci_if_set - unknown handle", 0},
      // A boolean element other than 0 or 1 fails the conversion, before the block is reached.
      {"sci_set", {null_handle(), code(SCI_OUTPUT), bits({1, 2})}, 5, "sci_if_set::create_var(p_s_v) CRASHED !!!", -1},
      {"sci_gen", {null_handle(), bits({1, 1})}, 2, "sci_if_gen - unknown handle", 0},
      {"sci_proc", {null_handle(), bits({1}), row({1})}, 2, "sci_if_proc - unknown handle", 0},
      {"sci_proc",
       {null_handle(), bits({1}), variable::complex_matrix(1, 1, {1}, {2})},
       2,
       "sci_if_proc - unknown handle",
       0},
      {"sci_proc", {null_handle(), bits({2}), row({1})}, 5, "sci_if_proc::create_var(p_s_ce) CRASHED !!!", -1},
      {"sci_proc", {null_handle(), bits({1}), bits({3})}, 5, "sci_if_proc::create_var(p_s_x) CRASHED !!!", -1},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + ": " + c.text);
    outcome r = host().call(c.script, c.inputs);
    EXPECT_EQ(r.refusal, "");
    EXPECT_EQ(r.console, "\n" + c.text + ":\n info:" + std::to_string(c.info) + "\n");
    EXPECT_EQ(r.errors_raised, 1);
    EXPECT_EQ(r.error_number, 999);
    EXPECT_EQ(r.error_message, std::string(c.script) + " failed err=" + std::to_string(c.flag));
    EXPECT_EQ(r.error_format, "%s failed err=%d");
    EXPECT_NE(r.printed.find(c.text == "sci_base::create - unknown type" ? "sci_if_create::" : "sci_if_"),
              std::string::npos);
    expect_nothing_left(r);
  }
}

TEST(ScicosLabGateway, CreateTraceLinesFollowAFailureToo) {
  outcome r = host().call("sci_create", {code(42)});
  EXPECT_EQ(r.printed, kCreateOpen +
                           "sci_if_create::sci_create() thrown sci_exception :sci_base::create - unknown type:42\n"
                           "p_sci = 0x0 \r\n" +
                           kCreateClose);
}

TEST(ScicosLabGateway, FailedDestroyPrintsNoClosingLine) {
  outcome r = host().call("sci_destroy", {null_handle()});
  EXPECT_EQ(r.printed, kDestroyOpen + "p_sci = 0x0 \r\n" +
                           "sci_if_destroy::sci_destroy(p_sci_base) thrown sci_exception :"
                           "sci_if_destroy - unknown handle:0\n");
}

TEST(ScicosLabGateway, UnsupportedDataArgumentMakesNoGuardedCall) {
  struct unsupported_case {
    const char* script;
    std::vector<variable> inputs;
    std::string message;
    std::string format;  // the host gets the script name and the number as arguments
  };
  const std::vector<unsupported_case> cases = {
      {"sci_set",
       {null_handle(), code(SCI_TAPS), variable::string("1 2 3")},
       "[scicoslab_set]:Unsupported argument type sci_set failed err=-1",
       "[scicoslab_set]:Unsupported argument type %s failed err=%d"},
      {"sci_set",
       {null_handle(), code(SCI_TAPS), null_handle()},
       "[scicoslab_set]:Unsupported argument type sci_set failed err=-1",
       "[scicoslab_set]:Unsupported argument type %s failed err=%d"},
      {"sci_proc",
       {null_handle(), bits({1}), variable::string("x")},
       "[scicoslab_proc]:Unsupported argument type sci_proc failed err=-1",
       "[scicoslab_proc]:Unsupported argument type %s failed err=%d"},
  };
  for (const unsupported_case& c : cases) {
    SCOPED_TRACE(c.message);
    outcome r = host().call(c.script, c.inputs);
    EXPECT_EQ(r.errors_raised, 1);
    EXPECT_EQ(r.error_number, 999);
    EXPECT_EQ(r.error_message, c.message);
    EXPECT_EQ(r.error_format, c.format);
    // A guarded call on the null handle would have printed its report.
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(r.console, "");
    expect_nothing_left(r);
  }
}

// ---------------------------------------------------------------------------------------
// Calls that reach blocks.

namespace {

constexpr double kTwoTo32 = 4294967296.0;

std::string hex(double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(number));
  return text;
}

// A block created through the gateway; destroyed with the object.
class gateway_block {
 public:
  explicit gateway_block(int type) : created_(host().call("sci_create", {code(type)})) {}
  ~gateway_block() {
    if (exists() && !destroyed_) destroy();
  }
  outcome destroy() {
    destroyed_ = true;
    return host().call("sci_destroy", {handle()});
  }
  // False when this build's factory has no such block type yet.
  bool exists() const { return created_.output.has_value(); }
  const outcome& creation() const { return created_; }
  variable handle() const { return *created_.output; }

  outcome set(int param, const variable& v) { return host().call("sci_set", {handle(), code(param), v}); }
  outcome get(int param, int outputs = 1) { return host().call("sci_get", {handle(), code(param)}, outputs); }

 private:
  outcome created_;
  bool destroyed_ = false;
};

#define REQUIRE_BLOCK(b) ASSERT_TRUE((b).exists()) << "block type missing from the factory: " << (b).creation().console

void expect_success(const outcome& r) {
  EXPECT_EQ(r.refusal, "");
  EXPECT_EQ(r.errors_raised, 0) << r.error_message << r.console;
}

}  // namespace

// The first block type this build's factory has; 0 when it has none.
int some_block_type() {
  for (int type = 1; type <= SCI_BLOCK_TYPE_COUNT; ++type) {
    gateway_block b(type);
    if (b.exists()) return type;
  }
  return 0;
}

#define REQUIRE_SOME_BLOCK(type) \
  const int type = some_block_type(); \
  ASSERT_NE(type, 0) << "no block type in the factory"

TEST(ScicosLabGateway, HandleTravelsAtFullPointerWidth) {
  REQUIRE_SOME_BLOCK(type);
  gateway_block b(type);
  const outcome& c = b.creation();
  expect_success(c);
  EXPECT_EQ(c.output_position, 2);
  ASSERT_EQ(c.output->kind, variable::pointer);
  double number = c.output->number;
  // Heap addresses here lie above 4 GiB: a 32-bit handle would name no block.
  ASSERT_GT(number, kTwoTo32);
  EXPECT_EQ(c.printed, kCreateOpen + "p_sci = 0x" + hex(number) + " \r\n" + kCreateClose);

  outcome got = b.get(SCI_TYPE);
  expect_success(got);
  ASSERT_TRUE(got.output.has_value());
  EXPECT_EQ(got.output->ints, std::vector<std::int32_t>{type});

  outcome truncated = host().call("sci_get", {variable::handle(std::fmod(number, kTwoTo32)), code(SCI_TYPE)});
  EXPECT_EQ(truncated.error_message, "sci_get failed err=2");

  outcome destroyed = b.destroy();
  expect_success(destroyed);
  EXPECT_EQ(destroyed.printed, kDestroyOpen + "p_sci = 0x" + hex(number) + " \r\n" + kDestroyClose);
  outcome again = host().call("sci_destroy", {variable::handle(number)});
  EXPECT_EQ(again.error_message, "sci_destroy failed err=5");
}

TEST(ScicosLabGateway, GetWithoutOutputVariableStillLeavesItsResult) {
  REQUIRE_SOME_BLOCK(type);
  gateway_block b(type);
  outcome r = b.get(SCI_TYPE, 0);
  expect_success(r);
  EXPECT_EQ(r.output_position, 3);
  ASSERT_TRUE(r.output.has_value());
  EXPECT_EQ(r.output->kind, variable::integer);
  EXPECT_EQ(r.output->rows, 1);
  EXPECT_EQ(r.output->cols, 1);
  EXPECT_EQ(r.output->ints, std::vector<std::int32_t>{type});
}

TEST(ScicosLabGateway, FlagIsClearedBeforeEachGuardedCall) {
  REQUIRE_SOME_BLOCK(type);
  gateway_block b(type);
  outcome failed = b.set(6, code(1));  // code 6 is no parameter of any block
  EXPECT_EQ(failed.error_message, "sci_set failed err=2");
  EXPECT_NE(failed.console.find("::set - unknown param:"), std::string::npos) << failed.console;
  outcome ok = b.get(SCI_TYPE);
  expect_success(ok);
  EXPECT_EQ(ok.console, "");
  EXPECT_EQ(ok.output_position, 3);
}

TEST(ScicosLabGateway, ModelFailureReachesTheHostAsCrashCode) {
  // Each block refuses to step: the model's error arrives as the step's crash, without
  // its own text.
  struct failing_step {
    int type;
    variable ce, x;
  };
  const failing_step steps[] = {
      {SCI_BLOCK_FIR, bits({1}), row({1})},                 // no taps yet
      {SCI_BLOCK_CIRCBUFF, ceio({{0, 1}}), row({1})},      // read from an empty buffer
  };
  int tried = 0;
  for (const failing_step& s : steps) {
    gateway_block b(s.type);
    if (!b.exists()) continue;
    ++tried;
    outcome r = host().call("sci_proc", {b.handle(), s.ce, s.x});
    EXPECT_EQ(r.error_number, 999);
    EXPECT_EQ(r.error_message, "sci_proc failed err=-1");
    EXPECT_EQ(r.console,
              "\nsci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) CRASHED !!!:\n info:-1\n");
    expect_nothing_left(r);
  }
  EXPECT_GT(tried, 0) << "neither fir nor circbuff in the factory";
}

// QAM::set_M(8) fails a check compiled into libitpp.so itself: only the gateway's exported,
// throwing IT++ error functions keep that from ending the host through IT++'s abort.
TEST(ScicosLabGateway, ItppRefusalInsideItsLibraryIsReportedNotFatal) {
  gateway_block b(SCI_BLOCK_QAM_MOD);
  REQUIRE_BLOCK(b);
  outcome r = b.set(SCI_SIZE, code(8));
  EXPECT_EQ(r.error_message, "sci_set failed err=-1");
  EXPECT_EQ(r.console, "\nsci_if_set::sci_set(p_sci_base, param, p_sci_var) CRASHED !!!:\n info:-1\n");
}

TEST(ScicosLabGateway, RefusedOutputLeavesNothingBehind) {
  REQUIRE_SOME_BLOCK(type);
  gateway_block b(type);
  host().set_output_room(0);
  // The result value is deleted (the sanitizer build checks for leaks) and nothing is set.
  outcome got = b.get(SCI_TYPE);
  outcome made = host().call("sci_create", {code(type)});
  host().set_output_room(-1);
  for (const outcome* r : {&got, &made}) {
    EXPECT_EQ(r->refusal, "stack full");
    EXPECT_EQ(r->errors_raised, 0);
    expect_nothing_left(*r);
  }
  // A block whose handle could not be returned is not kept: no trace line follows.
  EXPECT_EQ(made.printed, kCreateOpen);
}

// One case per block type: settings, then one gen or proc call with a small valid input.
struct block_case {
  const char* name;
  int type;
  std::vector<std::pair<int, variable>> settings;
  bool generator;
  variable ce;
  std::optional<variable> x;
  variable::kind_t kind;
  int rows, cols;
  std::vector<double> re = {};        // expected, column-major; empty: not checked
  std::vector<double> im = {};
  std::vector<std::int32_t> ints = {};
};

void PrintTo(const block_case& c, std::ostream* os) { *os << c.name; }

std::vector<double> zeros(int n) { return std::vector<double>(n, 0.0); }
std::vector<double> ramp(int n) {
  std::vector<double> v(n);
  for (int k = 0; k < n; ++k) v[k] = k;
  return v;
}

const block_case kBlockCases[] = {
    {"fir", SCI_BLOCK_FIR, {{SCI_TAPS, row({0, 1})}}, false, bits({1, 1, 1}), row({2, 3, 4}), variable::real, 3, 1,
     {0, 2, 3}},
    {"fir_x", SCI_BLOCK_FIR_X, {{SCI_TAPS, complex_row({0, 1}, {0, 0})}}, false, bits({1, 1, 1}),
     complex_row({1, 2, 3}, {1, 1, 1}), variable::complex, 3, 1, {0, 1, 2}, {0, 1, 1}},
    {"lfsr", SCI_BLOCK_LFSR, {{SCI_PRBS, code(3)}, {SCI_SYMBOL_SIZE, code(1)}}, true, bits({1, 1, 1}), {},
     variable::boolean, 3, 1},
    {"counter", SCI_BLOCK_COUNTER, {}, true, bits({1, 1, 1, 1, 1}), {}, variable::boolean, 5, 1, {}, {},
     {0, 1, 0, 1, 0}},
    {"lsr", SCI_BLOCK_LSR, {{SCI_LENGTH, code(4)}, {SCI_SYMBOL_SIZE, code(2)}}, false, bits({1, 1, 1}),
     bool_rows(3, 2, {1, 1, 0, 1, 1, 0}), variable::boolean, 3, 2, {}, {}, by_columns<std::int32_t>(3, 2, {0, 0, 0, 0, 1, 1})},
    {"bert", SCI_BLOCK_BERT, {{SCI_LENGTH, code(8)}, {SCI_SYMBOL_SIZE, code(1)}, {SCI_PRBS, code(7)}}, false,
     bits({1, 1}), bool_rows(2, 1, {1, 0}), variable::integer, 2, 1, {}, {}, {0, 0}},
    {"qam_mod", SCI_BLOCK_QAM_MOD, {{SCI_SIZE, code(4)}}, false, bits({1}), int_row({0}), variable::complex, 1, 1},
    {"qam_dem", SCI_BLOCK_QAM_DEM, {{SCI_SIZE, code(4)}}, false, bits({1, 1}), complex_row({0.5, -0.5}, {0.5, -0.5}),
     variable::integer, 2, 1},
    {"bin2int", SCI_BLOCK_BIN2INT, {{SCI_SYMBOL_SIZE, code(3)}, {SCI_MSB_FLAG, bits({1})}}, false, bits({1, 1}),
     bool_rows(2, 3, {1, 1, 0, 0, 0, 1}), variable::integer, 2, 1, {}, {}, {6, 1}},
    {"int2bin", SCI_BLOCK_INT2BIN, {{SCI_SYMBOL_SIZE, code(4)}, {SCI_MSB_FLAG, bits({1})}}, false, bits({1, 1}),
     int_row({3, 11}), variable::boolean, 2, 4, {}, {}, by_columns<std::int32_t>(2, 4, {0, 0, 1, 1, 1, 0, 1, 1})},
    {"rms", SCI_BLOCK_RMS, {{SCI_SIZE, code(1)}}, false, bits({1, 1}), row({-3, 2}), variable::real, 2, 1, {3, 2}},
    {"rms_x", SCI_BLOCK_RMS_X, {{SCI_SIZE, code(1)}}, false, bits({1}), complex_row({3}, {4}), variable::real, 1, 1,
     {5}},
    {"wgn", SCI_BLOCK_WGN, {}, true, bits({1, 1}), {}, variable::real, 2, 1},
    {"wgn_x", SCI_BLOCK_WGN_X, {}, true, bits({1, 1}), {}, variable::complex, 2, 1},
    {"fir_up", SCI_BLOCK_FIR_UP, {{SCI_TAPS, row({1, 1})}}, false, ceio({{1, 1}, {0, 1}, {1, 1}, {0, 1}}),
     row({5, 9, 7, 9}), variable::real, 4, 1, {5, 5, 7, 7}},
    {"fir_up_x", SCI_BLOCK_FIR_UP_X, {{SCI_TAPS, complex_row({1, 1}, {0, 0})}}, false,
     ceio({{1, 1}, {0, 1}, {1, 1}, {0, 1}}), complex_row({5, 9, 7, 9}, {1, 0, 2, 0}), variable::complex, 4, 1,
     {5, 5, 7, 7}, {1, 1, 2, 2}},
    {"amp", SCI_BLOCK_AMP, {{SCI_GAIN, code(2)}, {SCI_OFFSET, code(1)}}, false, bits({1, 0, 1}), row({1, 5, 3}),
     variable::real, 3, 1, {3, 3, 7}},
    {"amp_x", SCI_BLOCK_AMP_X, {{SCI_GAIN, complex_row({0}, {1})}, {SCI_OFFSET, complex_row({1}, {0})}}, false,
     bits({1}), complex_row({2}, {0}), variable::complex, 1, 1, {1}, {2}},
    {"mix", SCI_BLOCK_MIX, {}, false, bits({1, 1}), real_rows(2, 2, {2, 3, 4, 0.5}), variable::real, 2, 1, {6, 2}},
    {"mix_x", SCI_BLOCK_MIX_X, {}, false, bits({1}), complex_rows(1, 2, {1, 2}, {1, 0}), variable::complex, 1, 1},
    {"nco", SCI_BLOCK_NCO, {}, false, bits({1, 1, 1, 1}), row({0.25, 0.25, 0.25, 0.25}), variable::real, 4, 2,
     by_columns<double>(4, 2, {0, 0.25, 0, 0.5, 0, 0.75, 1, 0})},
    {"vco", SCI_BLOCK_VCO, {}, false, bits({1, 1, 1, 1}), row({0.25, 0.25, 0.25, 0.25}), variable::real, 4, 2,
     by_columns<double>(4, 2, {0, 0.25, 0, 0.5, 0, 0.75, 1, 0})},
    {"ejp", SCI_BLOCK_EJP, {}, false, bits({1}), row({0}), variable::complex, 1, 1, {1}, {0}},
    {"ap2iq", SCI_BLOCK_AP2IQ, {}, false, bits({1}), real_rows(1, 2, {2, 0}), variable::complex, 1, 1, {2}, {0}},
    {"iq2ap", SCI_BLOCK_IQ2AP, {}, false, bits({1}), complex_row({3}, {4}), variable::real, 1, 2,
     {5, 0.9272952180016122}},
    {"circbuff", SCI_BLOCK_CIRCBUFF, {{SCI_SIZE, code(1)}}, false, ceio({{1, 1}, {1, 1}}), row({4, 6}),
     variable::real, 2, 1, {4, 6}},
    {"circbuff_x", SCI_BLOCK_CIRCBUFF_X, {{SCI_SIZE, code(1)}}, false, ceio({{1, 1}, {1, 1}}),
     complex_row({4, 6}, {1, -1}), variable::complex, 2, 1, {4, 6}, {1, -1}},
    {"psk_mod", SCI_BLOCK_PSK_MOD, {{SCI_SIZE, code(4)}}, false, bits({1}), int_row({1}), variable::complex, 1, 1},
    {"psk_dem", SCI_BLOCK_PSK_DEM, {{SCI_SIZE, code(4)}}, false, bits({1}), complex_row({1}, {0}), variable::integer,
     1, 1},
    {"src", SCI_BLOCK_SRC, {}, false, ceio({{1, 1}}), real_rows(1, 2, {1, 0}), variable::real, 1, 1, {0}},
    {"src_x", SCI_BLOCK_SRC_X, {}, false, ceio({{1, 1}}), complex_rows(1, 2, {1, 0}, {1, 0}), variable::complex, 1,
     1, {0}, {0}},
    {"casdec_x", SCI_BLOCK_CASDEC_X, {}, false, bits({1, 0, 1}), complex_row({1, 2, 3}, {0, 0, 0}),
     variable::complex, 3, 2, by_columns<double>(3, 2, {1, 1, 2, 0, 3, 1}), zeros(6)},
    {"cofdm_mod", SCI_BLOCK_COFDM_MOD, {}, false, bits({1}), complex_row(zeros(256), zeros(256)), variable::complex,
     1, 272},
    {"cofdm_dem", SCI_BLOCK_COFDM_DEM, {}, false, bits({1}), complex_row(zeros(272), zeros(272)), variable::complex,
     1, 256},
    {"cofdm_map", SCI_BLOCK_COFDM_MAP, {}, false, bits({1}), int_row(std::vector<std::int32_t>(256, 0)),
     variable::complex, 1, 256},
    {"cofdm_demap", SCI_BLOCK_COFDM_DEMAP, {}, false, bits({1}), complex_row(zeros(256), zeros(256)),
     variable::integer, 1, 256},
    {"cofdm_sel", SCI_BLOCK_COFDM_SEL, {{SCI_COFDM_SEL_CARRIERS, int_row({0, 5})}}, false, bits({1}),
     complex_row(ramp(256), zeros(256)), variable::complex, 1, 2, {0, 5}, {0, 0}},
    {"binbuff", SCI_BLOCK_BINBUFF, {{SCI_SIZE, code(4)}, {SCI_SYMBOL_SIZE, code(2)}}, false,
     ceio({{1, 0}, {1, 1}, {0, 1}}), bool_rows(3, 2, {1, 1, 0, 0, 1, 0}), variable::boolean, 3, 2, {}, {},
     by_columns<std::int32_t>(3, 2, {0, 0, 1, 1, 0, 0})},
    {"pam_mod", SCI_BLOCK_PAM_MOD, {{SCI_SIZE, code(4)}}, false, bits({1}), int_row({0}), variable::real, 1, 1},
    {"pam_dem", SCI_BLOCK_PAM_DEM, {{SCI_SIZE, code(4)}}, false, bits({1}), row({0.5}), variable::integer, 1, 1},
    {"tedg_x", SCI_BLOCK_TEDG_X, {}, false, ceio({{1, 1}, {1, 1}, {1, 1}}), complex_row({1, 3, 5}, {2, 4, 6}),
     variable::complex, 3, 1, {0, 3, 12}, {0, 8, 16}},
};

class EveryBlockType : public ::testing::TestWithParam<block_case> {};

TEST_P(EveryBlockType, LivesThroughTheGateway) {
  const block_case& c = GetParam();
  gateway_block b(c.type);
  REQUIRE_BLOCK(b);
  expect_success(b.creation());

  outcome type = b.get(SCI_TYPE);
  expect_success(type);
  EXPECT_EQ(type.output_position, 3);
  ASSERT_TRUE(type.output.has_value());
  EXPECT_EQ(type.output->kind, variable::integer);
  EXPECT_EQ(type.output->ints, std::vector<std::int32_t>{c.type});

  for (const auto& [param, value] : c.settings) {
    SCOPED_TRACE("set " + std::to_string(param));
    expect_success(b.set(param, value));
  }

  outcome r = c.generator ? host().call("sci_gen", {b.handle(), c.ce})
                          : host().call("sci_proc", {b.handle(), c.ce, *c.x});
  expect_success(r);
  EXPECT_EQ(r.output_position, c.generator ? 3 : 4);
  ASSERT_TRUE(r.output.has_value());
  const variable& y = *r.output;
  EXPECT_EQ(y.kind, c.kind);
  EXPECT_EQ(y.rows, c.rows);
  EXPECT_EQ(y.cols, c.cols);
  for (std::size_t k = 0; k < c.re.size() && k < y.re.size(); ++k) EXPECT_DOUBLE_EQ(y.re[k], c.re[k]) << k;
  for (std::size_t k = 0; k < c.im.size() && k < y.im.size(); ++k) EXPECT_DOUBLE_EQ(y.im[k], c.im[k]) << k;
  if (!c.ints.empty()) {
    EXPECT_EQ(y.ints, c.ints);
  }

  outcome destroyed = b.destroy();
  expect_success(destroyed);
  EXPECT_NE(destroyed.printed.find(kDestroyClose), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ScicosLab, EveryBlockType, ::testing::ValuesIn(kBlockCases),
                         [](const ::testing::TestParamInfo<block_case>& info) { return std::string(info.param.name); });
