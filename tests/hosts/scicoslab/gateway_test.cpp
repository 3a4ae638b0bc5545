// libtandrel_cgw.so driven through the stand-in ScicosLab interpreter.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/codes.h"
#include "hosts/scicoslab/libscilab.h"
#include "tests/hosts/block_cases.h"
#include "tests/hosts/scicoslab/script_values.h"

using namespace scicoslab_test;
using scicoslab_host::outcome;

namespace {

variable null_handle() { return variable::handle(0); }

const std::string kCreateOpen = "[scicoslab_create] ..................... \r\n";
const std::string kCreateClose = "[scicoslab_create] +++++++++++++++++++++ \r\n";
const std::string kDestroyOpen = "[scicoslab_destroy] ..................... \r\n";
const std::string kDestroyClose = "[scicoslab_destroy] +++++++++++++++++++++ \r\n";

// Every function returns 0, whatever happened.
void expect_returned_zero(const outcome& r) {
  for (int v : r.returned) EXPECT_EQ(v, 0);
}

void expect_nothing_left(const outcome& r) {
  EXPECT_EQ(r.output_position, 0);
  EXPECT_FALSE(r.output.has_value());
  expect_returned_zero(r);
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
    EXPECT_EQ(r.entry_returned, 0);
  }
  // The final row and anything beyond the table call nothing.
  for (int k : {0, -3, 8, 9, 1000}) {
    outcome r = host().call_number(k, {code(1)}, 1, 1);
    EXPECT_TRUE(r.names_called.empty()) << k;
    EXPECT_EQ(r.refusal, "");
    EXPECT_EQ(r.errors_raised, 0);
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(r.entry_returned, 0);
  }
}

TEST(ScicosLabGateway, NegativeInputCountIsReadAsZero) {
  outcome r = host().call_number(1, {code(1)}, 1, -1);
  EXPECT_EQ(r.inputs_left, 0);
  EXPECT_EQ(r.refusal, "sci_create: wrong number of input arguments (0)");
  EXPECT_EQ(r.errors_raised, 0);
  expect_nothing_left(r);
}

// The count rules of the seven functions; destroy, exec and set take any number of outputs.
struct count_rule {
  const char* script;
  int min_in, max_in;
  std::optional<std::pair<int, int>> outputs;
  std::string opening;  // printed before the counts are checked
};

// Arguments that get past the counts and then fail without creating anything.
std::vector<variable> count_inputs(const std::string& script, int n) {
  std::vector<variable> v;
  for (int k = 0; k < n; ++k) v.push_back(k == 0 && script != "sci_create" ? null_handle() : code(0));
  return v;
}

// A count just outside a range is refused by the host's check and the function returns at
// once; the ends of each range get past the check.
TEST(ScicosLabGateway, RefusedCountReturnsAtOnce) {
  const count_rule rules[] = {
      {"sci_create", 1, 1, std::pair{1, 1}, kCreateOpen}, {"sci_destroy", 1, 1, std::nullopt, kDestroyOpen},
      {"sci_exec", 2, 2, std::nullopt, ""},              {"sci_gen", 2, 2, std::pair{1, 1}, ""},
      {"sci_get", 2, 2, std::pair{0, 1}, ""},            {"sci_proc", 3, 3, std::pair{1, 1}, ""},
      {"sci_set", 3, 3, std::nullopt, ""},
  };
  auto check = [](const count_rule& c, int inputs, int outputs, const char* what, int count, bool outside) {
    SCOPED_TRACE(std::string(c.script) + " with " + std::to_string(inputs) + " inputs, " + std::to_string(outputs) +
                 " outputs");
    outcome r = host().call(c.script, count_inputs(c.script, inputs), outputs);
    const std::string refusal =
        std::string(c.script) + ": wrong number of " + what + " arguments (" + std::to_string(count) + ")";
    if (!outside) {
      EXPECT_EQ(r.refusal.find("wrong number of"), std::string::npos) << r.refusal;
      return;
    }
    EXPECT_EQ(r.refusal, refusal);
    EXPECT_EQ(r.errors_raised, 0);
    EXPECT_EQ(r.printed, c.opening);
    expect_nothing_left(r);
  };
  for (const count_rule& c : rules) {
    for (int n = std::max(0, c.min_in - 1); n <= c.max_in + 1; ++n)
      check(c, n, 1, "input", n, n < c.min_in || n > c.max_in);
    if (c.outputs) {
      for (int n = std::max(0, c.outputs->first - 1); n <= c.outputs->second + 1; ++n)
        check(c, c.min_in, n, "output", n, n < c.outputs->first || n > c.outputs->second);
    } else {
      for (int n : {0, 1, 5}) check(c, c.min_in, n, "output", n, false);
    }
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

// The data argument is read by its kind; a read the host refuses ends the call there, the
// function returning 0 without a guarded call (which would report the null handle).
TEST(ScicosLabGateway, RefusedDataReadReturnsAtOnce) {
  const variable kinds[] = {row({1, 2}), variable::complex_matrix(1, 1, {1}, {2}), bits({1, 0}),
                            variable::integer_matrix(1, 2, {1, 2})};
  for (const char* script : {"sci_set", "sci_proc"}) {
    for (const variable& x : kinds) {
      SCOPED_TRACE(std::string(script) + " with a data argument of kind " + std::to_string(x.kind));
      const variable second = std::string(script) == "sci_set" ? code(SCI_TAPS) : bits({1});
      host().refuse_next_read(3);
      outcome r = host().call(script, {null_handle(), second, x});
      EXPECT_EQ(r.refusal, "argument 3: refused");
      EXPECT_EQ(r.errors_raised, 0);
      EXPECT_EQ(r.printed, "");
      EXPECT_EQ(r.console, "");
      expect_nothing_left(r);
    }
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
      // 2^64, the first number past every address.
      {"sci_get", {variable::handle(18446744073709551616.0), code(SCI_TYPE)}, 2, "sci_if_get - unknown handle", 0},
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
  // False when the create call failed.
  bool exists() const { return created_.output.has_value(); }
  const outcome& creation() const { return created_; }
  variable handle() const { return *created_.output; }

  outcome set(int param, const variable& v) { return host().call("sci_set", {handle(), code(param), v}); }
  outcome get(int param, int outputs = 1) { return host().call("sci_get", {handle(), code(param)}, outputs); }

 private:
  outcome created_;
  bool destroyed_ = false;
};

#define REQUIRE_BLOCK(b) ASSERT_TRUE((b).exists()) << "block not created: " << (b).creation().console

void expect_success(const outcome& r) {
  EXPECT_EQ(r.refusal, "");
  EXPECT_EQ(r.errors_raised, 0) << r.error_message << r.console;
  ASSERT_EQ(r.returned.size(), 1u);
  expect_returned_zero(r);
}

}  // namespace

// Any block serves where a test needs only a live handle.
constexpr int kSomeType = SCI_BLOCK_FIR;

TEST(ScicosLabGateway, HandleTravelsAtFullPointerWidth) {
  const int type = kSomeType;
  gateway_block b(type);
  REQUIRE_BLOCK(b);
  const outcome& c = b.creation();
  expect_success(c);
  EXPECT_EQ(c.output_position, 2);
  ASSERT_EQ(c.output->kind, variable::pointer);
  const double number = c.output->number;
  EXPECT_EQ(c.printed, kCreateOpen + "p_sci = 0x" + hex(number) + " \r\n" + kCreateClose);

  outcome got = b.get(SCI_TYPE);
  expect_success(got);
  ASSERT_TRUE(got.output.has_value());
  EXPECT_EQ(got.output->ints, std::vector<std::int32_t>{type});

  // The same number with bit 32 flipped names no block. Read through 32 bits it would name
  // this one when the heap lies low (as under valgrind); when it lies high, the handle above
  // would have failed instead. Either way the test holds wherever the allocator puts blocks.
  const auto address = static_cast<std::uint64_t>(number);
  const double other = static_cast<double>(address ^ (std::uint64_t{1} << 32));
  outcome other_get = host().call("sci_get", {variable::handle(other), code(SCI_TYPE)});
  EXPECT_EQ(other_get.error_message, "sci_get failed err=2");

  outcome destroyed = b.destroy();
  expect_success(destroyed);
  EXPECT_EQ(destroyed.printed, kDestroyOpen + "p_sci = 0x" + hex(number) + " \r\n" + kDestroyClose);
  outcome again = host().call("sci_destroy", {variable::handle(number)});
  EXPECT_EQ(again.error_message, "sci_destroy failed err=5");
}

// A command runs after a failed one, and exec takes any number of outputs.
TEST(ScicosLabGateway, ExecRunsTheCommand) {
  gateway_block b(SCI_BLOCK_FIR);
  REQUIRE_BLOCK(b);
  expect_success(b.set(SCI_TAPS, row({1, 2})));
  outcome y = host().call("sci_proc", {b.handle(), bits({1, 1}), row({1, 1})});
  ASSERT_TRUE(y.output.has_value());
  EXPECT_EQ(y.output->re, (std::vector<double>{1, 3}));
  EXPECT_EQ(host().call("sci_exec", {b.handle(), code(2)}).error_message, "sci_exec failed err=3");

  for (int outputs : {0, 3}) {
    outcome r = host().call("sci_exec", {b.handle(), code(SCI_RESET)}, outputs);
    expect_success(r);
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.printed, "");
    expect_nothing_left(r);
  }
  EXPECT_EQ(b.get(SCI_STATE).output->re, (std::vector<double>{0, 0}));
  EXPECT_EQ(b.get(SCI_OUTPUT).output->re, (std::vector<double>{0}));
  EXPECT_EQ(b.get(SCI_TAPS).output->re, (std::vector<double>{1, 2}));
}

TEST(ScicosLabGateway, GetWithoutOutputVariableStillLeavesItsResult) {
  const int type = kSomeType;
  gateway_block b(type);
  REQUIRE_BLOCK(b);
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
  const int type = kSomeType;
  gateway_block b(type);
  REQUIRE_BLOCK(b);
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
  for (const failing_step& s : steps) {
    gateway_block b(s.type);
    REQUIRE_BLOCK(b);
    outcome r = host().call("sci_proc", {b.handle(), s.ce, s.x});
    EXPECT_EQ(r.error_number, 999);
    EXPECT_EQ(r.error_message, "sci_proc failed err=-1");
    EXPECT_EQ(r.console,
              "\nsci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) CRASHED !!!:\n info:-1\n");
    expect_nothing_left(r);
  }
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
  const int type = kSomeType;
  gateway_block b(type);
  REQUIRE_BLOCK(b);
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

using host_cases::block_case;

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
    expect_success(b.set(param, to_variable(value)));
  }

  outcome r = c.x ? host().call("sci_proc", {b.handle(), to_variable(c.ce), to_variable(*c.x)})
                  : host().call("sci_gen", {b.handle(), to_variable(c.ce)});
  expect_success(r);
  EXPECT_EQ(r.output_position, c.x ? 4 : 3);
  ASSERT_TRUE(r.output.has_value());
  host_cases::expect_result(c, from_variable(*r.output));

  outcome destroyed = b.destroy();
  expect_success(destroyed);
  EXPECT_NE(destroyed.printed.find(kDestroyClose), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ScicosLab, EveryBlockType, ::testing::ValuesIn(host_cases::every_block_case()),
                         [](const ::testing::TestParamInfo<block_case>& info) { return std::string(info.param.name); });

// The factory behind the gateway makes exactly the table's types, so the table leaves none out.
TEST(ScicosLabGateway, CreatesExactlyTheTypesOfTheBlockTable) {
  for (int type = -1; type <= SCI_BLOCK_TYPE_COUNT + 2; ++type) {
    gateway_block b(type);
    EXPECT_EQ(b.exists(), host_cases::in_table(type)) << "type " << type;
  }
}
