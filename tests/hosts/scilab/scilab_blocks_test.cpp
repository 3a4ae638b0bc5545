// Blocks driven through the gateway: every block type end to end, results as Scilab matrices,
// and the same scenario through the Python library.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/codes.h"
#include "tests/hosts/block_cases.h"
#include "tests/hosts/scilab/scilab_test_support.h"

using namespace scilab_test;

namespace {

using host_cases::block_case;
using host_cases::script_value;

value to_scilab(const script_value& v) {
  switch (v.kind) {
    case script_value::real: return real(v.rows, v.cols, v.re);
    case script_value::complex: {
      std::vector<std::complex<double>> z;
      // Pairs re[k] with im[k] for each index of re, so im must be at least as long as re.
      for (std::size_t k = 0; k < v.re.size(); ++k) z.emplace_back(v.re[k], v.im[k]);
      return complex(v.rows, v.cols, z);
    }
    case script_value::boolean: return booleans(v.rows, v.cols, v.ints);
    case script_value::integer: return int32(v.rows, v.cols, v.ints);
  }
  // Reached only for a kind outside the four enumerators.
  throw std::invalid_argument("no Scilab form");
}

script_value from_scilab(const value& v) {
  script_value s;
  s.rows = v.rows;
  s.cols = v.cols;
  // A double result is real or complex by its flag; any other type is boolean only if it is
  // TYPE_BOOLEAN, and every remaining type, int32 or not, is read as integer.
  if (v.type == TYPE_DOUBLE) {
    s.kind = v.complex ? script_value::complex : script_value::real;
    s.re = v.re;
    s.im = v.im;
  } else {
    s.kind = v.type == TYPE_BOOLEAN ? script_value::boolean : script_value::integer;
    s.ints = v.ints;
  }
  return s;
}

// One test per entry of host_cases::every_block_case(), each named by its case's name.
class EveryBlockType : public testing::TestWithParam<block_case> {};

// Create, read the type back, stream one small input, destroy: every block type reaches the
// script through the gateway, its result a matrix of the right kind, shape and numbers, made
// right after the inputs.
TEST_P(EveryBlockType, RunsThroughTheGateway) {
  const block_case& c = GetParam();
  CREATE_BLOCK(handle, c.type);

  // With two arguments on the stack, the single output lands at position 3, one past them, as a
  // 1x1 int32 holding the type code.
  call_result type = scilab().call("SCI_GET", {pointer(handle), scalar(SCI_TYPE)});
  ASSERT_EQ(type.returned, 0) << type.out << type.console;
  ASSERT_TRUE(type.output);
  EXPECT_EQ(type.output_position, 3);
  EXPECT_EQ(type.output->type, TYPE_INTEGER);
  EXPECT_EQ(type.output->rows, 1);
  EXPECT_EQ(type.output->cols, 1);
  EXPECT_EQ(type.output->ints, std::vector<int>{c.type});

  // Settings are applied in the case's order, each asking for one output, and a failed set is
  // reported without stopping the run.
  for (auto& [param, v] : c.settings) {
    call_result r = scilab().call("SCI_SET", {pointer(handle), scalar(param), to_scilab(v)}, 1);
    EXPECT_EQ(r.returned, 0) << "set " << param << ": " << r.out << r.console;
  }

  // A case with data goes through SCI_PROC with handle, clock enable and x, and its output sits at
  // position 4; a case without data goes through SCI_GEN with two arguments, and its output sits
  // at position 3.
  std::vector<value> inputs{pointer(handle), to_scilab(c.ce)};
  if (c.x) inputs.push_back(to_scilab(*c.x));
  call_result r = scilab().call(c.x ? "SCI_PROC" : "SCI_GEN", inputs);
  EXPECT_EQ(r.returned, 0) << r.out << r.console;
  EXPECT_EQ(r.output_position, c.x ? 4 : 3);
  ASSERT_TRUE(r.output) << "no output";
  host_cases::expect_result(c, from_scilab(*r.output));
  destroy(handle);
}

INSTANTIATE_TEST_SUITE_P(Scilab, EveryBlockType, testing::ValuesIn(host_cases::every_block_case()),
                         [](const testing::TestParamInfo<block_case>& info) { return std::string(info.param.name); });

// The factory behind the gateway makes exactly the table's types, so the table leaves none out.
TEST(ScilabGateway, CreatesExactlyTheTypesOfTheBlockTable) {
  // The sweep runs from -1 to two past SCI_BLOCK_TYPE_COUNT, so codes just outside the table on
  // both sides are tried. Creation must succeed exactly for the codes in_table accepts.
  for (int type = -1; type <= SCI_BLOCK_TYPE_COUNT + 2; ++type) {
    call_result r = scilab().call("SCI_CREATE", {scalar(type)});
    EXPECT_EQ(r.returned == 0 && r.output.has_value(), host_cases::in_table(type)) << "type " << type;
    // Any block that was made is destroyed, so the sweep leaves no handles behind.
    if (r.output) destroy(r.output->pointer);
  }
}

call_result set(void* h, int param, const value& v) { return scilab().call("SCI_SET", {pointer(h), scalar(param), v}); }
call_result get(void* h, int param) { return scilab().call("SCI_GET", {pointer(h), scalar(param)}); }
call_result proc(void* h, const value& ce, const value& x) { return scilab().call("SCI_PROC", {pointer(h), ce, x}); }

TEST(ScilabGateway, CreateTruncatesTheTypeCode) {
  // 7.9 is truncated, so the block created is of type 7, as the SCI_GET below checks.
  call_result r = scilab().call("SCI_CREATE", {scalar(7.9)});
  ASSERT_EQ(r.returned, 0) << r.out << r.console;
  ASSERT_TRUE(r.output);
  ASSERT_EQ(r.output->type, TYPE_POINTER);
  EXPECT_EQ(r.output_position, 2);
  void* handle = r.output->pointer;
  char line[64];
  // The handle is printed as upper-case hex after 0x, so a handle at 0x1a2b gives "p_sci = 0x1A2B
  // \r\n". Create and destroy must print this same middle line.
  std::snprintf(line, sizeof line, "p_sci = 0x%llX \r\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
  EXPECT_EQ(r.out, std::string("[scilab_create] ..................... \r\n") + line +
                       "[scilab_create] +++++++++++++++++++++ \r\n");
  EXPECT_EQ(get(handle, SCI_TYPE).output->ints, std::vector<int>{7});

  call_result d = scilab().call("SCI_DESTROY", {pointer(handle)});
  EXPECT_EQ(d.returned, 0);
  EXPECT_EQ(d.out, std::string("[scilab_destroy] ..................... \r\n") + line +
                       "[scilab_destroy] +++++++++++++++++++++ \r\n");
  EXPECT_FALSE(d.output);
}

// Results come back column-major, in the Scilab type of their family: a vector as a column.
TEST(ScilabGateway, ResultsAreColumnMajorMatricesOfTheirKind) {
  CREATE_BLOCK(fir, SCI_BLOCK_FIR);
  // Taps set as a 1x3 row come back as a 3x1 column.
  ASSERT_EQ(set(fir, SCI_TAPS, real_row({1, 0.5, 0.25})).returned, 0);
  call_result taps = get(fir, SCI_TAPS);
  ASSERT_TRUE(taps.output);
  EXPECT_EQ(taps.output->rows, 3);
  EXPECT_EQ(taps.output->cols, 1);
  EXPECT_FALSE(taps.output->complex);
  EXPECT_EQ(taps.output->re, (std::vector<double>{1, 0.5, 0.25}));
  // An impulse with every clock enabled returns the taps followed by zero: 1, 0.5, 0.25, 0.
  call_result y = proc(fir, bool_row({1, 1, 1, 1}), real_row({1, 0, 0, 0}));
  ASSERT_TRUE(y.output);
  EXPECT_EQ(y.output->rows, 4);
  EXPECT_EQ(y.output->cols, 1);
  EXPECT_EQ(y.output->re, (std::vector<double>{1, 0.5, 0.25, 0}));
  destroy(fir);

  CREATE_BLOCK(fir_x, SCI_BLOCK_FIR_X);
  // The taps are i and 2. With input 1 then 0, y0 = i*1 = i and y1 = 2*1 + i*0 = 2, which gives re
  // {0, 2} and im {1, 0}.
  ASSERT_EQ(set(fir_x, SCI_TAPS, complex(1, 2, {{0, 1}, {2, 0}})).returned, 0);
  call_result z = proc(fir_x, bool_row({1, 1}), complex(2, 1, {{1, 0}, {0, 0}}));
  ASSERT_TRUE(z.output);
  EXPECT_TRUE(z.output->complex);
  EXPECT_EQ(z.output->rows, 2);
  EXPECT_EQ(z.output->re, (std::vector<double>{0, 2}));
  EXPECT_EQ(z.output->im, (std::vector<double>{1, 0}));
  destroy(fir_x);

  // Rows [0 1], [0 1], [1 1]: column 0 first.
  CREATE_BLOCK(int2bin, SCI_BLOCK_INT2BIN);
  ASSERT_EQ(set(int2bin, SCI_SYMBOL_SIZE, scalar(2)).returned, 0);
  ASSERT_EQ(set(int2bin, SCI_MSB_FLAG, bool_row({1})).returned, 0);
  // The middle clock enable is 0, and the expected middle row [0 1] repeats the first row instead
  // of encoding 2.
  call_result bits = proc(int2bin, bool_row({1, 0, 1}), int32(1, 3, {1, 2, 3}));
  ASSERT_TRUE(bits.output);
  EXPECT_EQ(bits.output->type, TYPE_BOOLEAN);
  EXPECT_EQ(bits.output->rows, 3);
  EXPECT_EQ(bits.output->cols, 2);
  EXPECT_EQ(bits.output->ints, (std::vector<int>{0, 0, 1, 1, 1, 1}));
  destroy(int2bin);
}

// QAM::set_M(8) fails a check compiled into libitpp.so itself: the gateway must export the
// throwing IT++ error functions for that to become a reported crash instead of IT++'s abort,
// which would end the host.
TEST(ScilabGateway, ItppRefusalInsideItsLibraryIsReportedNotFatal) {
  CREATE_BLOCK(qam, SCI_BLOCK_QAM_MOD);
  // Size 8 is refused inside the library, and the call returns -1 with a CRASHED record on the
  // console instead of ending the process.
  call_result r = set(qam, SCI_SIZE, scalar(8));
  EXPECT_EQ(r.returned, -1);
  EXPECT_EQ(r.error, internal_error(-1));
  EXPECT_EQ(r.console, record_text("sci_if_set::sci_set(p_sci_base, param, p_sci_var) CRASHED !!!", -1));
  destroy(qam);
}

// A complex 1x1 argument arrives as a complex matrix; a block reading a real refuses it.
TEST(ScilabGateway, ComplexDataReachesTheBlockAsAComplexMatrix) {
  CREATE_BLOCK(amp, SCI_BLOCK_AMP);
  // The complex gain is refused with return value 2, a cast record on the console and the set
  // function's "Error by" line on standard output.
  call_result r = set(amp, SCI_GAIN, complex_scalar({2, 1}));
  EXPECT_EQ(r.returned, 2);
  EXPECT_EQ(r.console, record_text("sci_var_cmat::get_double() - cast not available", 0));
  EXPECT_NE(r.out.find("[scilab_set] Error by sci_if_set() ???\r\n"), std::string::npos);
  destroy(amp);
}

// A command runs after a failed one: the flag is cleared before the call, the code truncated.
TEST(ScilabGateway, ExecRunsTheCommand) {
  CREATE_BLOCK(fir, SCI_BLOCK_FIR);
  ASSERT_EQ(set(fir, SCI_TAPS, real_row({1, 2})).returned, 0);
  // With taps [1 2] and input [1 1], y0 = 1*1 = 1 and y1 = 1*1 + 2*1 = 3.
  call_result y = proc(fir, bool_row({1, 1}), real_row({1, 1}));
  ASSERT_TRUE(y.output);
  EXPECT_EQ(y.output->re, (std::vector<double>{1, 3}));
  // Command code 2 makes SCI_EXEC return 3. The next call must still run, which shows the error
  // flag is cleared before each call.
  EXPECT_EQ(scilab().call("SCI_EXEC", {pointer(fir), scalar(2)}).returned, 3);

  // 1.9 is truncated to 1, the reset command, and zero outputs are requested. Afterwards state and
  // output are zeroed while the taps are kept.
  call_result r = scilab().call("SCI_EXEC", {pointer(fir), scalar(1.9)}, 0);  // SCI_RESET
  EXPECT_EQ(r.returned, 0);
  EXPECT_EQ(r.error_number, 0) << r.error;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.console, "");
  EXPECT_FALSE(r.output);
  EXPECT_EQ(get(fir, SCI_STATE).output->re, (std::vector<double>{0, 0}));
  EXPECT_EQ(get(fir, SCI_OUTPUT).output->re, (std::vector<double>{0}));
  EXPECT_EQ(get(fir, SCI_TAPS).output->re, (std::vector<double>{1, 2}));
  destroy(fir);
}

// A guarded failure in exec shows the record but prints no "Error by" line.
TEST(ScilabGateway, ExecFailureHasNoErrorByLine) {
  CREATE_BLOCK(fir, SCI_BLOCK_FIR);
  // FIR does not accept SCI_SYNC, so exec returns 3 with an "unknown command" record.
  call_result r = scilab().call("SCI_EXEC", {pointer(fir), scalar(SCI_SYNC)});
  EXPECT_EQ(r.returned, 3);
  EXPECT_EQ(r.error, internal_error(3));
  EXPECT_EQ(r.console, record_text("sci_fir::exec - unknown command", 0));
  EXPECT_EQ(r.out.find("Error by"), std::string::npos);
  destroy(fir);
}

// When the output cannot be created the result value is deleted (the sanitizer build checks
// that nothing leaks) and the script gets the API's error.
TEST(ScilabGateway, UndeliverableResultIsDeleted) {
  CREATE_BLOCK(fir, SCI_BLOCK_FIR);
  ASSERT_EQ(set(fir, SCI_TAPS, real_row({1, 2, 3, 4})).returned, 0);

  // fail_next makes the next call of the named API entry fail with 17, so the taps value is built
  // but cannot be delivered to the script.
  fail_next("allocMatrixOfDouble", 17);
  call_result r = get(fir, SCI_TAPS);
  EXPECT_EQ(r.returned, 17);
  EXPECT_EQ(r.error, api_error(17));
  EXPECT_FALSE(r.output);

  // A capacity of 3 cannot hold the 4-element output, so the processing call fails with
  // API_ERR_STACK_FULL instead of writing past the stack.
  set_stack_capacity(3);
  r = proc(fir, bool_row({1, 1, 1, 1}), real_row({1, 0, 0, 0}));
  EXPECT_EQ(r.returned, API_ERR_STACK_FULL);
  EXPECT_FALSE(r.output);

  // The block is unharmed: the next call delivers.
  r = get(fir, SCI_TAPS);
  ASSERT_TRUE(r.output);
  EXPECT_EQ(r.output->re, (std::vector<double>{1, 2, 3, 4}));
  destroy(fir);
}

// A block whose handle variable cannot be created would be out of the script's reach for
// good: it is destroyed instead.
TEST(ScilabGateway, CreateWhoseHandleIsRefusedEndsTheBlock) {
  CREATE_BLOCK(probe, SCI_BLOCK_FIR);
  destroy(probe);
  fail_next("createPointer", 23);
  call_result r = scilab().call("SCI_CREATE", {scalar(SCI_BLOCK_FIR)});
  EXPECT_EQ(r.returned, 23);
  EXPECT_EQ(r.error, api_error(23));
  EXPECT_FALSE(r.output);
  void* refused = nullptr;
  // The refused block's handle is recovered from the "createPointer %p" event; events that do not
  // match leave refused unchanged.
  for (const std::string& e : r.events) std::sscanf(e.c_str(), "createPointer %p", &refused);
  ASSERT_NE(refused, nullptr);
  call_result d = scilab().call("SCI_DESTROY", {pointer(refused)});
  // Destroying that handle returns 5 with "unknown handle", which shows the gateway had already
  // destroyed the block.
  EXPECT_EQ(d.returned, 5) << "the block should be gone already";
  EXPECT_EQ(d.console, record_text("sci_if_destroy - unknown handle", 0));
}

// ---- the same scenario through the Python library

struct py_var {
  // The layout must match what the library's functions expect, since py_var crosses into them by
  // value and by pointer through dlsym.
  void* data;
  int rows;
  int cols;
  int sci_type;
  void* p_var;
};

std::vector<std::unique_ptr<std::vector<unsigned char>>>& python_buffers() {
  // Buffers are kept until the process ends and are appended in allocation order, so back() is
  // always the most recent result; last_doubles relies on this.
  static std::vector<std::unique_ptr<std::vector<unsigned char>>> buffers;
  return buffers;
}

void* python_allocator(py_var y) {
  // The low two bits of sci_type are masked off to find the family. Doubles take 8 bytes, complex
  // 16, int 4 and anything else 1, and an empty matrix still gets one element.
  const int family = y.sci_type & ~3;
  const std::size_t element = family == VAR_DOUBLE ? 8 : family == VAR_COMPLEX ? 16 : family == VAR_INT ? 4 : 1;
  python_buffers().push_back(
      std::make_unique<std::vector<unsigned char>>(element * std::max(1, y.rows * y.cols)));
  return python_buffers().back()->data();
}

void python_error(const char* text, int info, int number) {
  // Errors are only printed to stderr, and the run goes on with whatever the library returns.
  std::fprintf(stderr, "tandrel_capi error %d (%d): %s\n", number, info, text);
}

// The FIR scenario through tandrel_capi: taps, one processing call, and the delay line.
struct python_fir_run {
  std::vector<double> y;
  std::vector<double> state;
};

python_fir_run run_through_python(const std::vector<double>& taps, const std::vector<int>& ce,
                                  const std::vector<double>& x) {
  // RTLD_NOW resolves every symbol at load time, so a broken library fails here, not in mid-run.
  void* lib = dlopen(TANDREL_CAPI_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!lib) throw std::runtime_error(dlerror());
  auto init = reinterpret_cast<int (*)(void* (*)(py_var), void (*)(const char*, int, int))>(dlsym(lib, "scipy_init"));
  auto create = reinterpret_cast<void* (*)(int)>(dlsym(lib, "scipy_create"));
  auto set = reinterpret_cast<void (*)(void*, int, py_var*)>(dlsym(lib, "scipy_set"));
  auto get = reinterpret_cast<void (*)(void*, int)>(dlsym(lib, "scipy_get"));
  auto proc = reinterpret_cast<void (*)(void*, py_var*, py_var*)>(dlsym(lib, "scipy_proc"));
  auto destroy_block = reinterpret_cast<void (*)(void*)>(dlsym(lib, "scipy_destroy"));
  // Any missing export throws before init, so no function is ever called through a null pointer.
  if (!init || !create || !set || !get || !proc || !destroy_block) throw std::runtime_error("missing scipy export");
  init(python_allocator, python_error);

  // Copies n doubles from the newest buffer. This is correct only if the preceding library call
  // allocated exactly one result buffer of at least n doubles.
  auto last_doubles = [](int n) {
    std::vector<double> v(n);
    std::memcpy(v.data(), python_buffers().back()->data(), 8 * n);
    return v;
  };
  // The copies are made because py_var holds non-const data pointers.
  std::vector<double> taps_copy = taps, x_copy = x;
  std::vector<unsigned char> ce_bytes(ce.begin(), ce.end());
  // Each vector is passed as an n x 1 column, the same shape the gateway returns.
  py_var s_taps{taps_copy.data(), static_cast<int>(taps.size()), 1, VAR_VEC, nullptr};
  py_var s_ce{ce_bytes.data(), static_cast<int>(ce.size()), 1, VAR_BVEC, nullptr};
  py_var s_x{x_copy.data(), static_cast<int>(x.size()), 1, VAR_VEC, nullptr};

  void* h = create(SCI_BLOCK_FIR);
  set(h, SCI_TAPS, &s_taps);
  python_fir_run run;
  proc(h, &s_ce, &s_x);
  // The processing output has one value per input sample.
  run.y = last_doubles(static_cast<int>(x.size()));
  get(h, SCI_STATE);
  // The delay line is read as taps.size() doubles; the test checks that the Scilab side returns
  // the same count.
  run.state = last_doubles(static_cast<int>(taps.size()));
  destroy_block(h);
  return run;
}

TEST(ScilabCrossHost, SameNumbersAsThePythonLibrary) {
  // Fractions such as 1/3 and -1/7 are not exact in binary, so equal results show the same
  // arithmetic in the same order on both paths.
  const std::vector<double> taps{0.25, -0.5, 1.0 / 3, 0.125};
  const std::vector<int> ce{1, 1, 0, 1, 1, 0, 1, 1};
  const std::vector<double> x{0.1, -2.5, 7, 1e-3, 3.25, -0.75, 12.5, -1.0 / 7};

  CREATE_BLOCK(fir, SCI_BLOCK_FIR);
  ASSERT_EQ(set(fir, SCI_TAPS, real_row(taps)).returned, 0);
  call_result y = proc(fir, bool_row(ce), real_row(x));
  call_result state = get(fir, SCI_STATE);
  destroy(fir);
  ASSERT_TRUE(y.output && state.output);

  python_fir_run python = run_through_python(taps, ce, x);
  // Exact equality is required, not a tolerance.
  EXPECT_EQ(y.output->re, python.y);
  ASSERT_EQ(static_cast<std::size_t>(state.output->rows * state.output->cols), python.state.size());
  EXPECT_EQ(state.output->re, python.state);
}

}  // namespace
