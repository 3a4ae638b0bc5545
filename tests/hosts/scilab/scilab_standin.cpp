/*
 * Emulates the Scilab 5 host that a gateway library links against, so tests can drive a gateway
 * without the interpreter. One process-wide session holds the variables of the call in progress,
 * keyed by position: inputs sit at 1..n and the single output sits at n+1. The extern "C" entries
 * read and create variables in that session, and many of them append to the call's event log.
 * interpreter::call_number fills the stack, redirects stdout and runs the library's
 * sci_gate_function_. It then copies output 1 into the result and clears the stack, the armed
 * failures and the capacity. A variable's address is the address of its value's type field.
 */
#include "tests/hosts/scilab/scilab_standin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

#include "hosts/scilab/scilab_api.h"

namespace scilab_standin {
namespace {

// The state of the call in progress.
struct session {
  // Values live behind unique_ptr, so the addresses and data() pointers handed to the gateway stay
  // put when other positions are inserted; they die when call_number clears the stack.
  std::map<int, std::unique_ptr<value>> stack;
  int input_count = 0;
  int output_count = 1;
  int output_position = 0;
  // SIZE_MAX means no limit. call_number restores it after every call, so set_stack_capacity
  // affects only the next call.
  std::size_t capacity = static_cast<std::size_t>(-1);
  std::size_t used = 0;
  // Entry name to error number, each consumed by injected(); call_number drops any left over.
  std::map<std::string, int> failures;
  call_result result;
  // Unlike the rest of the session, it is never cleared, so records accumulate across calls.
  std::vector<heap_block> heap;
};

// A function-local static gives the driver and the C entries one shared session without passing it
// around.
session& current() {
  static session s;
  return s;
}

void event(const std::string& e) { current().result.events.push_back(e); }

// Measures with a copy of args first because vsnprintf consumes the va_list. For "%d" and 42 the
// measure is 2, and the second pass writes 3 bytes, the terminator landing in the string's
// reserved slot. A negative result yields an empty string.
std::string format(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string s(n > 0 ? n : 0, '\0');
  std::vsnprintf(s.data(), s.size() + 1, fmt, args);
  return s;
}

// Standard output of the process goes to a file while the gateway runs.
class stdout_capture {
 public:
  // stdout is flushed before the redirect so earlier buffered text is not captured, and the
  // original descriptor is kept in saved_ for finish().
  stdout_capture() : file_(std::tmpfile()) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    dup2(fileno(file_), STDOUT_FILENO);
  }
  // Flushes before restoring descriptor 1 so the gateway's buffered printf output lands in the
  // file rather than the terminal.
  std::string finish() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    std::string text;
    std::rewind(file_);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
    std::fclose(file_);
    return text;
  }

 private:
  std::FILE* file_;
  int saved_;
};

// A zero-initialized SciErr whose iErr is the number; 0 means success.
SciErr api_error(int number) {
  SciErr e{};
  e.iErr = number;
  return e;
}

// An injected failure for this entry, consumed by the call, or 0.
int injected(const char* entry) {
  auto& f = current().failures;
  auto it = f.find(entry);
  if (it == f.end()) return 0;
  int n = it->second;
  f.erase(it);
  return n;
}

// After drop_api_context, pvApiCtx is null, so every entry that checks the context fails with
// API_ERR_CONTEXT.
bool context_ok(void* ctx) { return ctx && ctx == pvApiCtx; }

// A linear scan comparing against &type. An address from an earlier call, or from a replaced
// output, is not found.
value* find(int* address) {
  for (auto& [position, v] : current().stack)
    if (&v->type == address) return v.get();
  return nullptr;
}

// Checks common to every read: context, injected failure, a variable of the wanted type.
int check_read(const char* entry, void* ctx, int* address, value*& v, int type) {
  if (!context_ok(ctx)) return API_ERR_CONTEXT;
  if (int n = injected(entry)) return n;
  v = find(address);
  if (!v) return API_ERR_ADDRESS;
  if (type && v->type != type) return API_ERR_TYPE;
  return 0;
}

// A new output variable at a position above the inputs, if the stack has room for it.
int make_output(const char* entry, void* ctx, int position, int rows, int cols, value proto, value*& out) {
  if (!context_ok(ctx)) return API_ERR_CONTEXT;
  if (int n = injected(entry)) return n;
  session& s = current();
  // Scilab 5 makes a function's outputs at the next free positions after its inputs.
  if (position != s.input_count + 1) return API_ERR_POSITION;
  if (rows < 0 || cols < 0) return API_ERR_TYPE;
  std::size_t elements = static_cast<std::size_t>(rows) * cols * (proto.complex ? 2 : 1);
  if (elements > s.capacity - s.used) return API_ERR_STACK_FULL;
  s.used += elements;
  proto.rows = rows;
  proto.cols = cols;
  std::size_t n = static_cast<std::size_t>(rows) * cols;
  // Doubles get zeroed re, and im too when complex. Pointers get no storage. Every other type gets
  // zeroed ints.
  if (proto.type == TYPE_DOUBLE) {
    proto.re.assign(n, 0.0);
    if (proto.complex) proto.im.assign(n, 0.0);
  } else if (proto.type != TYPE_POINTER) {
    proto.ints.assign(n, 0);
  }
  // Re-creating the output replaces the earlier value, but its elements stay counted in used.
  s.stack[position] = std::make_unique<value>(std::move(proto));
  out = s.stack[position].get();
  return 0;
}

value shaped(int type, int rows, int cols) {
  value v;
  v.type = type;
  v.rows = rows;
  v.cols = cols;
  return v;
}

}  // namespace

// ---- values

value scalar(double v) { return real(1, 1, {v}); }
// col_major is stored as given: element (i,j) is at index i + j*rows.
value real(int rows, int cols, std::vector<double> col_major) {
  value v = shaped(TYPE_DOUBLE, rows, cols);
  v.re = std::move(col_major);
  return v;
}
value real_row(std::vector<double> v) {
  int n = static_cast<int>(v.size());
  return real(1, n, std::move(v));
}
value complex_scalar(std::complex<double> v) { return complex(1, 1, {v}); }
// The parts are split into parallel re and im vectors, the layout getComplexMatrixOfDouble
// returns.
value complex(int rows, int cols, std::vector<std::complex<double>> col_major) {
  value v = shaped(TYPE_DOUBLE, rows, cols);
  v.complex = true;
  for (auto c : col_major) {
    v.re.push_back(c.real());
    v.im.push_back(c.imag());
  }
  return v;
}
value booleans(int rows, int cols, std::vector<int> col_major) {
  value v = shaped(TYPE_BOOLEAN, rows, cols);
  v.ints = std::move(col_major);
  return v;
}
value bool_row(std::vector<int> v) {
  int n = static_cast<int>(v.size());
  return booleans(1, n, std::move(v));
}
value int32(int rows, int cols, std::vector<int> col_major) {
  value v = shaped(TYPE_INTEGER, rows, cols);
  v.ints = std::move(col_major);
  return v;
}
// Same storage as int32 but with int_bits 8, which getMatrixOfInteger32 rejects as API_ERR_TYPE.
value int8(int rows, int cols, std::vector<int> col_major) {
  value v = int32(rows, cols, std::move(col_major));
  v.int_bits = 8;
  return v;
}
value pointer(void* p) {
  value v = shaped(TYPE_POINTER, 1, 1);
  v.pointer = p;
  return v;
}
value string(const std::string& text) {
  value v = shaped(TYPE_STRING, 1, 1);
  v.text = text;
  return v;
}

// ---- controls

void fail_next(const std::string& entry, int error_number) { current().failures[entry] = error_number; }
void set_stack_capacity(std::size_t elements) { current().capacity = elements; }
// Returns a copy of every MyHeapAlloc request made since the process started.
std::vector<heap_block> heap_allocations() { return current().heap; }
// Frees the context and nulls it so context checks fail until something sets pvApiCtx again.
void drop_api_context() {
  std::free(pvApiCtx);
  pvApiCtx = nullptr;
}

// ---- the interpreter

namespace {
// Index k names function number k+1, the order the gateway's table uses.
const char* const script_names[] = {"SCI_CREATE", "SCI_SET",  "SCI_GET",    "SCI_EXEC",
                                    "SCI_GEN",    "SCI_PROC", "SCI_DESTROY"};
}

// RTLD_NOW resolves every symbol at load, so a gateway needing a host entry not defined here fails
// in the constructor rather than mid-call.
interpreter::interpreter(const std::string& library_path) {
  library_ = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) throw std::runtime_error(std::string("cannot link the gateway: ") + dlerror());
  entry_ = reinterpret_cast<int (*)()>(dlsym(library_, "sci_gate_function_"));
  if (!entry_) throw std::runtime_error("the gateway has no sci_gate_function_");
}

// The library stays linked, as in the interpreter: blocks of other tests may still live in it.
interpreter::~interpreter() = default;

void* interpreter::symbol(const char* name) const { return dlsym(library_, name); }

// The input count is the number of values given; an unknown name throws rather than calling
// anything.
call_result interpreter::call(const std::string& name, std::vector<value> inputs, int outputs) {
  for (int k = 0; k < 7; ++k)
    if (name == script_names[k]) {
      int n = static_cast<int>(inputs.size());
      return call_number(k + 1, std::move(inputs), n, outputs);
    }
  throw std::runtime_error("unknown script function " + name);
}

// input_count need not match inputs.size(). Inputs beyond it are stored but unreachable through
// getVarAddressFromPosition, and a larger count leaves positions that report API_ERR_POSITION.
call_result interpreter::call_number(int function_number, std::vector<value> inputs, int input_count,
                                     int outputs) {
  session& s = current();
  s.stack.clear();
  for (std::size_t i = 0; i < inputs.size(); ++i)
    s.stack[static_cast<int>(i) + 1] = std::make_unique<value>(std::move(inputs[i]));
  s.input_count = input_count;
  s.output_count = outputs;
  s.output_position = 0;
  s.used = 0;
  // The result is reset before the entry runs because Scierror and sci_gateway write into it
  // during the call.
  s.result = call_result{};
  com_.function_number = function_number;

  stdout_capture capture;
  int returned = entry_();
  s.result.out = capture.finish();

  s.result.entry_returned = returned;
  s.result.input_count = s.input_count;
  s.result.output_position = s.output_position;
  // Output 1 is copied only when no Scilab error was raised and a position was assigned. The copy
  // is taken before the stack is cleared below.
  if (!s.result.error_number && s.output_position > 0) {
    auto it = s.stack.find(s.output_position);
    if (it != s.stack.end()) s.result.output = *it->second;
  }
  s.stack.clear();
  s.failures.clear();
  s.capacity = static_cast<std::size_t>(-1);
  return s.result;
}

}  // namespace scilab_standin

// ---- the host entries the gateway links against

using namespace scilab_standin;

extern "C" {

StrCtx* pvApiCtx = nullptr;
com_record com_ = {};

// The pointer into the session lets the gateway rewrite the count; result.input_count reports what
// it leaves.
int* getNbInputArgument(void*) { return &current().input_count; }

// The check is logged even when it passes. A miss raises Scilab error 77, naming the function from
// the context or "?" without one.
static int check_count(const char* what, int count, int min, int max) {
  event(std::string("check ") + what + " " + std::to_string(min) + " " + std::to_string(max));
  if (count >= min && count <= max) return 1;
  Scierror(77, "%s: Wrong number of %s argument(s): %d to %d expected.\n", pvApiCtx ? pvApiCtx->pstName : "?", what,
           min, max);
  return 0;
}
int checkInputArgument(void*, int min, int max) { return check_count("input", current().input_count, min, max); }
int checkOutputArgument(void*, int min, int max) { return check_count("output", current().output_count, min, max); }

// Only output 1 is tracked; writes for any other index go to a shared dummy.
int* assignOutputVariable(void*, int index) {
  static int ignored = 0;
  return index == 1 ? &current().output_position : &ignored;
}

SciErr getVarAddressFromPosition(void* ctx, int position, int** address) {
  event("getVarAddressFromPosition " + std::to_string(position));
  if (!context_ok(ctx)) return api_error(API_ERR_CONTEXT);
  if (int n = injected("getVarAddressFromPosition")) return api_error(n);
  session& s = current();
  auto it = s.stack.find(position);
  // Position is valid only within 1..input_count and only when a value is stored there.
  if (position < 1 || position > s.input_count || it == s.stack.end()) return api_error(API_ERR_POSITION);
  *address = &it->second->type;
  return api_error(0);
}

SciErr getVarType(void* ctx, int* address, int* type) {
  value* v = nullptr;
  if (int n = check_read("getVarType", ctx, address, v, 0)) return api_error(n);
  *type = v->type;
  return api_error(0);
}

// No context or injection check here. An unknown address reads as 0, not as an error.
static int has_type(int* address, int type) {
  value* v = find(address);
  return v && v->type == type;
}
int isPointerType(void*, int* address) { return has_type(address, TYPE_POINTER); }
int isDoubleType(void*, int* address) { return has_type(address, TYPE_DOUBLE); }
int isBooleanType(void*, int* address) { return has_type(address, TYPE_BOOLEAN); }
int isScalar(void*, int* address) {
  value* v = find(address);
  return v && v->rows == 1 && v->cols == 1;
}
int isVarComplex(void*, int* address) {
  value* v = find(address);
  return v && v->type == TYPE_DOUBLE && v->complex;
}

// Unlike the SciErr entries, the error number is returned as a plain int, and 0 means success.
int getScalarDouble(void* ctx, int* address, double* out) {
  value* v = nullptr;
  if (int n = check_read("getScalarDouble", ctx, address, v, TYPE_DOUBLE)) return n;
  if (v->complex || v->rows != 1 || v->cols != 1) return API_ERR_TYPE;
  *out = v->re[0];
  return 0;
}

SciErr getPointer(void* ctx, int* address, void** out) {
  value* v = nullptr;
  if (int n = check_read("getPointer", ctx, address, v, TYPE_POINTER)) return api_error(n);
  *out = v->pointer;
  return api_error(0);
}

// The pointer refers to the stored vector and stays valid only until call_number clears the stack.
SciErr getMatrixOfDouble(void* ctx, int* address, int* rows, int* cols, double** re) {
  value* v = nullptr;
  if (int n = check_read("getMatrixOfDouble", ctx, address, v, TYPE_DOUBLE)) return api_error(n);
  if (v->complex) return api_error(API_ERR_TYPE);
  *rows = v->rows;
  *cols = v->cols;
  *re = v->re.data();
  return api_error(0);
}

SciErr getComplexMatrixOfDouble(void* ctx, int* address, int* rows, int* cols, double** re, double** im) {
  value* v = nullptr;
  if (int n = check_read("getComplexMatrixOfDouble", ctx, address, v, TYPE_DOUBLE)) return api_error(n);
  if (!v->complex) return api_error(API_ERR_TYPE);
  *rows = v->rows;
  *cols = v->cols;
  *re = v->re.data();
  *im = v->im.data();
  return api_error(0);
}

SciErr getMatrixOfInteger32(void* ctx, int* address, int* rows, int* cols, int** data) {
  value* v = nullptr;
  if (int n = check_read("getMatrixOfInteger32", ctx, address, v, TYPE_INTEGER)) return api_error(n);
  if (v->int_bits != 32) return api_error(API_ERR_TYPE);
  *rows = v->rows;
  *cols = v->cols;
  *data = v->ints.data();
  return api_error(0);
}

SciErr getMatrixOfBoolean(void* ctx, int* address, int* rows, int* cols, int** data) {
  value* v = nullptr;
  if (int n = check_read("getMatrixOfBoolean", ctx, address, v, TYPE_BOOLEAN)) return api_error(n);
  *rows = v->rows;
  *cols = v->cols;
  *data = v->ints.data();
  return api_error(0);
}

// The event is logged before validation, so it appears even when creation fails.
SciErr createPointer(void* ctx, int position, void* p) {
  char text[64];
  std::snprintf(text, sizeof text, "createPointer %p", p);
  event(text);
  value* out = nullptr;
  if (int n = make_output("createPointer", ctx, position, 1, 1, shaped(TYPE_POINTER, 1, 1), out)) return api_error(n);
  out->pointer = p;
  return api_error(0);
}

// The gateway fills the returned zeroed storage, which becomes result.output when position 1 is
// assigned to it.
SciErr allocMatrixOfDouble(void* ctx, int position, int rows, int cols, double** re) {
  value* out = nullptr;
  if (int n = make_output("allocMatrixOfDouble", ctx, position, rows, cols, shaped(TYPE_DOUBLE, 0, 0), out))
    return api_error(n);
  *re = out->re.data();
  return api_error(0);
}

SciErr allocComplexMatrixOfDouble(void* ctx, int position, int rows, int cols, double** re, double** im) {
  value proto = shaped(TYPE_DOUBLE, 0, 0);
  proto.complex = true;
  value* out = nullptr;
  if (int n = make_output("allocComplexMatrixOfDouble", ctx, position, rows, cols, proto, out)) return api_error(n);
  *re = out->re.data();
  *im = out->im.data();
  return api_error(0);
}

SciErr allocMatrixOfInteger32(void* ctx, int position, int rows, int cols, int** data) {
  value* out = nullptr;
  if (int n = make_output("allocMatrixOfInteger32", ctx, position, rows, cols, shaped(TYPE_INTEGER, 0, 0), out))
    return api_error(n);
  *data = out->ints.data();
  return api_error(0);
}

SciErr allocMatrixOfBoolean(void* ctx, int position, int rows, int cols, int** data) {
  value* out = nullptr;
  if (int n = make_output("allocMatrixOfBoolean", ctx, position, rows, cols, shaped(TYPE_BOOLEAN, 0, 0), out))
    return api_error(n);
  *data = out->ints.data();
  return api_error(0);
}

// Each reported error adds one line to the console, e.g. "API Error: 105".
int printError(SciErr* err, int) {
  event("printError " + std::to_string(err->iErr));
  current().result.console += "API Error: " + std::to_string(err->iErr) + "\n";
  return 0;
}

// Records F's result separately from entry_returned, which is what sci_gate_function_ itself
// returns.
int sci_gateway(char* fname, GT F) {
  event(std::string("sci_gateway ") + fname);
  int returned = F();
  current().result.returned = returned;
  return returned;
}

// The request is recorded with an empty file name when none is given; the memory comes from
// malloc.
void* MyHeapAlloc(size_t size, const char* file, int line) {
  current().heap.push_back({size, file ? file : "", line});
  return std::malloc(size);
}

// Later errors only reach the event log; error_number and error keep the first.
int Scierror(int iv, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string message = format(fmt, args);
  va_end(args);
  event("Scierror " + std::to_string(iv) + " " + message);
  call_result& r = current().result;
  if (!r.error_number) {  // the first error raised is the one the script sees
    r.error_number = iv;
    r.error = message;
  }
  return 0;
}

// The text goes to the console record, not to the process stdout that stdout_capture collects.
void sciprint(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = format(fmt, args);
  va_end(args);
  event("sciprint");
  current().result.console += text;
}

}  // extern "C"
