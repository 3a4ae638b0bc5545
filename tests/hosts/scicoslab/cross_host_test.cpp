// The same scenario through this gateway and through tandrel_capi must give the same
// numbers: the two deliverables share the core and differ only in how values travel.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/codes.h"
#include "tests/hosts/scicoslab/script_values.h"

using namespace scicoslab_test;
using scicoslab_host::outcome;

namespace {

// The Python host's record (x86-64: offsets 0, 8, 12, 16, 24).
struct py_var {
  void* data;
  int rows;
  int cols;
  int sci_type;
  void* p_var;
};

// Owns every buffer handed to the library through allocate. Each buffer sits behind its own
// unique_ptr, so its address stays fixed until the list is cleared at the end of the test.
std::vector<std::unique_ptr<std::vector<unsigned char>>>& python_buffers() {
  static std::vector<std::unique_ptr<std::vector<unsigned char>>> buffers;
  return buffers;
}
// The most recent allocation request. from_python pairs it with the newest buffer, so it matches
// only the library call just made.
py_var last_allocation{};

// Masking the two low bits lets codes that differ only there share a size. Any code other than the
// three listed gets one byte, which matches to_python storing booleans as bytes.
int element_size(int sci_type) {
  switch (sci_type & ~3) {
    case 4: return 8;
    case 12: return 16;
    case 16: return 4;
    default: return 1;
  }
}

void* allocate(py_var y) {
  last_allocation = y;
  // The extra byte gives even a zero-element result a buffer with a usable data pointer.
  std::size_t bytes = static_cast<std::size_t>(y.rows) * y.cols * element_size(y.sci_type);
  python_buffers().push_back(std::make_unique<std::vector<unsigned char>>(bytes + 1));
  return python_buffers().back()->data();
}

// Any error the library reports through this callback fails the current test.
void on_error(char* text, int info, int err) {
  ADD_FAILURE() << "tandrel_capi failed: " << text << " info " << info << " err " << err;
}

struct python_library {
  int (*init)(void* (*)(py_var), void (*)(char*, int, int));
  void* (*create)(int);
  void (*set)(void*, int, py_var*);
  void (*get)(void*, int);
  void (*proc)(void*, py_var*, py_var*);
  void (*destroy)(void*);
};

// A missing symbol throws, and GoogleTest reports the uncaught exception as a failure of the test.
template <class F>
void bind(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
  if (!f) throw std::runtime_error(std::string("tandrel_capi lacks ") + name);
}

// A host value in the Python layout: row-major, complex interleaved, booleans as bytes.
struct python_value {
  std::vector<unsigned char> bytes;
  py_var rec{};
};

// Walks rows in the outer loop and columns in the inner one, so a column-major variable comes out
// row-major. For example, a 2×2 real with re {1,3,2,4} yields the doubles 1, 2, 3, 4 in that
// order.
python_value to_python(const variable& v) {
  python_value p;
  int n = v.rows * v.cols;
  auto at = [&](int i, int j) { return i + v.rows * j; };  // the variable is column-major
  for (int i = 0; i < v.rows; ++i)
    for (int j = 0; j < v.cols; ++j) {
      auto append = [&](const void* x, std::size_t size) {
        const auto* b = static_cast<const unsigned char*>(x);
        p.bytes.insert(p.bytes.end(), b, b + size);
      };
      switch (v.kind) {
        case variable::real: append(&v.re[at(i, j)], 8); break;
        case variable::complex:
          append(&v.re[at(i, j)], 8);
          append(&v.im[at(i, j)], 8);
          break;
        case variable::integer: append(&v.ints[at(i, j)], 4); break;
        // Each boolean is cut down from a 32-bit word to one byte.
        case variable::boolean: p.bytes.push_back(static_cast<unsigned char>(v.ints[at(i, j)])); break;
        // Text and pointer variables have no layout here and throw.
        default: throw std::invalid_argument("no Python form");
      }
    }
  int code = v.kind == variable::real ? VAR_MAT
             : v.kind == variable::complex ? VAR_CMAT
             : v.kind == variable::integer ? VAR_IMAT
                                           : VAR_BMAT;
  // rec.data points into p.bytes, or is null for an empty matrix, so p must stay alive through any
  // call given &p.rec.
  p.rec = py_var{n ? p.bytes.data() : nullptr, v.rows, v.cols, code, nullptr};
  return p;
}

// The last allocator buffer read back as a column-major host variable.
variable from_python() {
  // This assumes the preceding library call allocated its result through allocate, so the newest
  // buffer and last_allocation both belong to it.
  const py_var& y = last_allocation;
  const unsigned char* data = python_buffers().back()->data();
  variable v;
  v.rows = y.rows;
  v.cols = y.cols;
  int n = y.rows * y.cols;
  switch (y.sci_type & ~3) {
    case 4: v.kind = variable::real; v.re.resize(n); break;
    case 12: v.kind = variable::complex; v.re.resize(n); v.im.resize(n); break;
    case 16: v.kind = variable::integer; v.ints.resize(n); break;
    default: v.kind = variable::boolean; v.ints.resize(n); break;
  }
  for (int i = 0; i < y.rows; ++i)
    for (int j = 0; j < y.cols; ++j) {
      // k indexes the row-major bytes and c the column-major variable. For example, in a 2×3
      // matrix, element (1,0) has k = 3 and c = 1.
      int k = i * y.cols + j, c = i + y.rows * j;
      switch (v.kind) {
        case variable::real: std::memcpy(&v.re[c], data + 8 * k, 8); break;
        case variable::complex:
          std::memcpy(&v.re[c], data + 16 * k, 8);
          std::memcpy(&v.im[c], data + 16 * k + 8, 8);
          break;
        case variable::integer: std::memcpy(&v.ints[c], data + 4 * k, 4); break;
        // A boolean byte is widened back to a 32-bit word.
        default: v.ints[c] = data[k]; break;
      }
    }
  return v;
}

struct scenario {
  const char* name;
  int type;
  std::vector<std::pair<int, variable>> settings;
  variable ce, x;
  std::vector<int> reads;  // parameters read after the stream call
};

// Every vector must match exactly, with no tolerance, because both paths run the same core.
void expect_same(const variable& a, const variable& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.cols, b.cols);
  EXPECT_EQ(a.re, b.re);
  EXPECT_EQ(a.im, b.im);
  EXPECT_EQ(a.ints, b.ints);
}

}  // namespace

TEST(ScicosLabCrossHost, SameNumbersAsThePythonInterface) {
  const scenario scenarios[] = {
      {"fir", SCI_BLOCK_FIR, {{SCI_TAPS, row({0.5, 1, -0.25})}}, bits({1, 0, 1, 1, 1}), row({1, 2, 3, 4.5, -7}),
       {SCI_STATE, SCI_OUTPUT}},
      {"amp_x", SCI_BLOCK_AMP_X, {{SCI_GAIN, complex_row({0.5}, {-2})}, {SCI_OFFSET, complex_row({1}, {0.25})}},
       bits({1, 1, 0}), complex_row({1, -3, 2}, {0.5, 2, 9}), {SCI_OUTPUT}},
      {"tedg_x", SCI_BLOCK_TEDG_X, {}, ceio({{1, 1}, {1, 0}, {1, 1}, {0, 1}}), complex_row({1, 3, 5, -2}, {2, 4, 6, 0.5}), {SCI_OUTPUT}},
  };
  // RTLD_NOW resolves every symbol at load, so a library with missing symbols fails here, and
  // RTLD_LOCAL keeps its symbols out of global lookup.
  void* library = dlopen(TANDREL_CAPI_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  python_library py{};
  bind(library, "scipy_init", py.init);
  bind(library, "scipy_create", py.create);
  bind(library, "scipy_set", py.set);
  bind(library, "scipy_get", py.get);
  bind(library, "scipy_proc", py.proc);
  bind(library, "scipy_destroy", py.destroy);
  // init must receive the allocator and error callback before any other call, since the later
  // calls allocate results through them.
  ASSERT_EQ(py.init(allocate, on_error), -1);

  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // Created here first: the Python interface would end the process on a refusal.
    outcome created = host().call("sci_create", {variable::scalar(s.type)});
    ASSERT_TRUE(created.output.has_value()) << created.console;
    variable handle = *created.output;
    void* p = py.create(s.type);

    for (const auto& [param, value] : s.settings) {
      // The gateway must accept each setting without raising an error; the Python side then
      // receives the same value converted to its layout.
      EXPECT_EQ(host().call("sci_set", {handle, variable::scalar(param), value}).errors_raised, 0);
      python_value v = to_python(value);
      py.set(p, param, &v.rec);
    }

    outcome y = host().call("sci_proc", {handle, s.ce, s.x});
    ASSERT_TRUE(y.output.has_value()) << y.error_message << y.console;
    // ce and x must stay alive until after proc, since their records point into their own bytes.
    python_value ce = to_python(s.ce), x = to_python(s.x);
    py.proc(p, &ce.rec, &x.rec);
    // Compares the gateway's output slot with the buffer the Python side allocated during proc.
    expect_same(*y.output, from_python());

    for (int param : s.reads) {
      SCOPED_TRACE("get " + std::to_string(param));
      outcome g = host().call("sci_get", {handle, variable::scalar(param)});
      ASSERT_TRUE(g.output.has_value()) << g.error_message << g.console;
      // get also returns its value through allocate, so from_python reads back that result.
      py.get(p, param);
      expect_same(*g.output, from_python());
    }

    host().call("sci_destroy", {handle});
    py.destroy(p);
  }
  // All buffers are released together, once no scenario will read them again.
  python_buffers().clear();
}
