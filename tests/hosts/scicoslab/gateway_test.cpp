// libtandrel_cgw.so driven through the stand-in ScicosLab interpreter.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/codes.h"
#include "hosts/scicoslab/libscilab.h"
#include "tests/hosts/scicoslab/driver.h"

using scicoslab_host::interpreter;
using scicoslab_host::outcome;
using scicoslab_host::variable;

namespace {

interpreter& host() {
  static interpreter h(TANDREL_CGW_PATH);
  return h;
}

variable code(double c) { return variable::scalar(c); }
variable null_handle() { return variable::handle(0); }
variable bits(std::vector<std::int32_t> b) {
  int n = static_cast<int>(b.size());
  return variable::boolean_matrix(1, n, std::move(b));
}
variable row(std::vector<double> x) {
  int n = static_cast<int>(x.size());
  return variable::real_matrix(1, n, std::move(x));
}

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
  };
  const std::vector<unsupported_case> cases = {
      {"sci_set",
       {null_handle(), code(SCI_TAPS), variable::string("1 2 3")},
       "[scicoslab_set]:Unsupported argument type sci_set failed err=-1"},
      {"sci_set",
       {null_handle(), code(SCI_TAPS), null_handle()},
       "[scicoslab_set]:Unsupported argument type sci_set failed err=-1"},
      {"sci_proc",
       {null_handle(), bits({1}), variable::string("x")},
       "[scicoslab_proc]:Unsupported argument type sci_proc failed err=-1"},
  };
  for (const unsupported_case& c : cases) {
    SCOPED_TRACE(c.message);
    outcome r = host().call(c.script, c.inputs);
    EXPECT_EQ(r.errors_raised, 1);
    EXPECT_EQ(r.error_number, 999);
    EXPECT_EQ(r.error_message, c.message);
    // A guarded call on the null handle would have printed its report.
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(r.console, "");
    expect_nothing_left(r);
  }
}
