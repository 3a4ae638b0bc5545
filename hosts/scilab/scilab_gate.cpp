// The Scilab 5 gateway: seven script functions, each reading its arguments through Scilab's
// API, making one guarded call and handing the result back to the script.
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "framework/codes.h"
#include "framework/errors.h"
#include "framework/guarded.h"
#include "framework/values.h"
#include "hosts/scilab/scilab_api.h"

// ---- the deliverable's error record

int sci_error_flag = 0;
// The error record that guarded calls leave behind. Each gateway clears sci_error_flag right
// before its one guarded call, and guarded_failure reads the flag, the text and the info right
// after it.
int sci_error_info = 0;
// Starts empty and is only ever written through set_error_text, which passes bounded_copy this
// buffer's size.
char sci_error_text[SCI_ERROR_TEXT_SIZE] = "";

void set_error_text(const char* text) { bounded_copy(sci_error_text, SCI_ERROR_TEXT_SIZE, text); }
void set_error_flag(int code) { sci_error_flag = code; }
void set_error_info(int info) { sci_error_info = info; }

namespace {

// Lines a code argument prints when refused: not double (2), not a scalar (62), complex (8).
struct code_lines {
  // Printed by read_code when the argument is not of double type, before it returns 2.
  const char* not_double;
  const char* not_scalar;
  const char* complex;
};

// Each reader returns the function's internalErr for a refused argument (0 otherwise) and
// leaves an API failure in sciErr; the caller reads the next argument only if both are clear.

int read_handle(SciErr& sciErr, const char* not_pointer_line, void*& p_sci) {
  // The handle is always script argument 1. When the address lookup fails, the reader returns 0
  // and leaves the failure in sciErr, so ok() still stops the caller.
  int* address = nullptr;
  sciErr = getVarAddressFromPosition(pvApiCtx, 1, &address);
  if (sciErr.iErr) return 0;
  if (!isPointerType(pvApiCtx, address)) {
    printf("%s", not_pointer_line);
    return 2;
  }
  // A getPointer failure also stays in sciErr with a return of 0. p_sci is used only after ok()
  // has checked both.
  sciErr = getPointer(pvApiCtx, address, &p_sci);
  return 0;
}

// The checks run in a fixed order (type, then scalar, then complex), and the first one that fails
// decides the result. For example, a complex 2x2 matrix returns 62 (not a scalar), not 8.
int read_code(SciErr& sciErr, int position, const code_lines& lines, int& code) {
  int* address = nullptr;
  sciErr = getVarAddressFromPosition(pvApiCtx, position, &address);
  if (sciErr.iErr) return 0;
  if (!isDoubleType(pvApiCtx, address)) {
    printf("%s", lines.not_double);
    return 2;
  }
  if (!isScalar(pvApiCtx, address)) {
    printf("%s", lines.not_scalar);
    return 62;
  }
  if (isVarComplex(pvApiCtx, address)) {
    printf("%s", lines.complex);
    return 8;
  }
  double value = 0.0;
  // A nonzero return from getScalarDouble becomes internalErr as it is, and code keeps its
  // previous value.
  if (int err = getScalarDouble(pvApiCtx, address, &value)) return err;
  // Truncation toward zero: 7.9 names block type 7. A number no int holds (or NaN) becomes
  // INT_MIN, which names nothing, instead of an undefined conversion.
  code = SCI::truncate_to_int(value);
  return 0;
}

// The clock enables are always script argument 2. They may be a boolean matrix of any shape, and
// rows and cols come from the API unchanged.
int read_ce(SciErr& sciErr, const char* not_boolean_line, var_struct& s_ce) {
  int* address = nullptr;
  sciErr = getVarAddressFromPosition(pvApiCtx, 2, &address);
  if (sciErr.iErr) return 0;
  if (!isBooleanType(pvApiCtx, address)) {
    printf("%s", not_boolean_line);
    return 62;
  }
  int* bits = nullptr;
  sciErr = getMatrixOfBoolean(pvApiCtx, address, &s_ce.rows, &s_ce.cols, &bits);
  s_ce.data_re = bits;
  s_ce.sci_type = VAR_BMAT;
  return 0;
}

// The data is always script argument 3. Scilab type 1 is a double matrix (real or complex), 4 is
// boolean and 8 is an integer matrix, which is read as 32-bit. Every other type is refused with 2.
int read_data(SciErr& sciErr, const char* not_supported_line, var_struct& s_x) {
  int* address = nullptr;
  sciErr = getVarAddressFromPosition(pvApiCtx, 3, &address);
  if (sciErr.iErr) return 0;
  int type = 0;
  sciErr = getVarType(pvApiCtx, address, &type);
  if (sciErr.iErr) return 0;
  switch (type) {
    case 1:
      if (isVarComplex(pvApiCtx, address)) {
        double* re = nullptr;
        // Both parts come from the API: the real part through re into data_re, and the imaginary
        // part directly into data_im.
        sciErr = getComplexMatrixOfDouble(pvApiCtx, address, &s_x.rows, &s_x.cols, &re, &s_x.data_im);
        s_x.data_re = re;
        s_x.sci_type = VAR_CMAT;
      } else {
        double* re = nullptr;
        sciErr = getMatrixOfDouble(pvApiCtx, address, &s_x.rows, &s_x.cols, &re);
        s_x.data_re = re;
        s_x.sci_type = VAR_MAT;
      }
      return 0;
    case 4: {
      int* bits = nullptr;
      sciErr = getMatrixOfBoolean(pvApiCtx, address, &s_x.rows, &s_x.cols, &bits);
      s_x.data_re = bits;
      s_x.sci_type = VAR_BMAT;
      return 0;
    }
    case 8: {
      int* ints = nullptr;
      sciErr = getMatrixOfInteger32(pvApiCtx, address, &s_x.rows, &s_x.cols, &ints);
      s_x.data_re = ints;
      s_x.sci_type = VAR_IMAT;
      return 0;
    }
    default:
      printf("%s", not_supported_line);
      return 2;
  }
}

// Reads the error record after a guarded call; returns the flag as internalErr.
int guarded_failure(const char* error_by_line) {
  // When the flag is clear, it prints nothing and reports success. When it is set, it prints the
  // optional line, then the record's text and info.
  if (!sci_error_flag) return 0;
  if (error_by_line) printf("%s", error_by_line);
  sciprint("\n%s:\n info:%d\n", sci_error_text, sci_error_info);
  return sci_error_flag;
}

// Outputs follow the inputs. With 3 script inputs the first output is position 4, and a count
// clamped to 0 gives position 1.
int output_position() { return *getNbInputArgument(pvApiCtx) + 1; }

// Creates the script output for a result and points the record at its buffers.
int alloc_result(SciErr& sciErr, var_struct& s_y, const char* unknown_type_line) {
  // The scalar, vector and matrix forms of each kind share one allocation sized by s_y's rows and
  // cols. The new buffers replace data_re (and data_im) before finish hands s_y to
  // sci_if_copy_var.
  const int position = output_position();
  switch (s_y.sci_type) {
    case VAR_DOUBLE:
    case VAR_VEC:
    case VAR_MAT: {
      double* re = nullptr;
      sciErr = allocMatrixOfDouble(pvApiCtx, position, s_y.rows, s_y.cols, &re);
      s_y.data_re = re;
      return 0;
    }
    case VAR_COMPLEX:
    case VAR_CVEC:
    case VAR_CMAT: {
      double* re = nullptr;
      sciErr = allocComplexMatrixOfDouble(pvApiCtx, position, s_y.rows, s_y.cols, &re, &s_y.data_im);
      s_y.data_re = re;
      return 0;
    }
    case VAR_INT:
    case VAR_IVEC:
    case VAR_IMAT: {
      int* ints = nullptr;
      sciErr = allocMatrixOfInteger32(pvApiCtx, position, s_y.rows, s_y.cols, &ints);
      s_y.data_re = ints;
      return 0;
    }
    case VAR_BOOL:
    case VAR_BVEC:
    case VAR_BMAT: {
      int* bits = nullptr;
      sciErr = allocMatrixOfBoolean(pvApiCtx, position, s_y.rows, s_y.cols, &bits);
      s_y.data_re = bits;
      return 0;
    }
    // An unknown type still leaves p_var as sci_if_get or sci_if_gen returned it, so finish
    // deletes the result.
    default:
      printf("%s", unknown_type_line);
      return 2;
  }
}

// The common ending. A result that is not delivered is deleted here, so a refused output
// never leaves the block's value behind.
int finish(SciErr sciErr, int internalErr, var_struct* s_y, bool has_output) {
  // On any failure the result is deleted if it has a p_var. An API error takes precedence: when
  // both are set, only sciErr's number is reported and returned.
  if (sciErr.iErr || internalErr) {
    if (s_y && s_y->p_var) sci_if_delete_var(s_y);
    if (sciErr.iErr) {
      printError(&sciErr, 0);
      Scierror(999, "sciErr error has occurred: %d\n", sciErr.iErr);
      return sciErr.iErr;
    }
    Scierror(999, "internalErr error has occurred: %d\n", internalErr);
    return internalErr;
  }
  // The copy comes before the delete, so the result's value is read into the output buffers before
  // it is released.
  if (s_y) {
    sci_if_copy_var(s_y);
    sci_if_delete_var(s_y);
  }
  // Only create, get, gen and proc pass has_output. Destroy, exec and set accept up to one output
  // but never assign one.
  if (has_output) *assignOutputVariable(pvApiCtx, 1) = output_position();
  return 0;
}

// True only when neither an API failure nor a refused argument has happened. It gates every step
// after the first read.
bool ok(const SciErr& sciErr, int internalErr) { return !sciErr.iErr && !internalErr; }

// Handles are printed at full pointer width: a 64-bit address does not fit "%X".
void print_handle(void* p_sci) {
  // The pointer is cast to uintptr_t so that PRIXPTR matches its full width.
  printf("p_sci = 0x%" PRIXPTR " \r\n", reinterpret_cast<std::uintptr_t>(p_sci));
}

int scilab_create() {
  SciErr sciErr{};
  int internalErr = 0;
  printf("[scilab_create] ..................... \r\n");
  // A wrong argument count ends the call with 0 before anything is read or created.
  if (!checkInputArgument(pvApiCtx, 1, 1) || !checkOutputArgument(pvApiCtx, 1, 1)) return 0;

  int type = 0;
  internalErr = read_code(sciErr, 1,
                          {"[scilab_create] Error: arg1 type is not double ??? \r\n",
                           "[scilab_create] Error: arg1 is a not a scalar ??? \r\n",
                           "[scilab_create] Error: arg1 is complex ??? \r\n"},
                          type);
  void* p_sci = nullptr;
  if (ok(sciErr, internalErr)) {
    // Clearing the flag first keeps a flag left by an earlier call from being read as this call's
    // failure. The same step comes before every guarded call below.
    sci_error_flag = 0;
    p_sci = sci_if_create(type);
    internalErr = guarded_failure("[scilab_create] Error by sci_if_create() ???\r\n");
    // A null handle without a flag still fails, with internalErr 1.
    if (!internalErr && !p_sci) {
      internalErr = 1;
      printf("[scilab_create] Error: p_sci is NULL \r\n");
    }
    // The handle becomes the script's only output, at the first output position.
    if (!internalErr) sciErr = createPointer(pvApiCtx, output_position(), p_sci);
  }
  // The block exists only through the pointer variable: if that was refused, end the block
  // rather than lose it.
  if (p_sci && !ok(sciErr, internalErr)) sci_if_destroy(p_sci);
  // There is no var_struct to copy, so the pointer variable made above is the whole output.
  int result = finish(sciErr, internalErr, nullptr, true);
  if (result == 0) {
    // The handle is printed only when the script received it.
    print_handle(p_sci);
    printf("[scilab_create] +++++++++++++++++++++ \r\n");
  }
  return result;
}

int scilab_destroy() {
  SciErr sciErr{};
  int internalErr = 0;
  printf("[scilab_destroy] ..................... \r\n");
  // One input is required; a script call with or without an output is accepted.
  if (!checkInputArgument(pvApiCtx, 1, 1) || !checkOutputArgument(pvApiCtx, 0, 1)) return 0;

  void* p_sci = nullptr;
  internalErr = read_handle(sciErr, "[scilab_destroy] Error: arg1 type is not a pointer ??? \r\n", p_sci);
  if (ok(sciErr, internalErr)) {
    // The handle is printed before sci_if_destroy runs, so it appears even if destroying fails.
    print_handle(p_sci);
    sci_error_flag = 0;
    sci_if_destroy(p_sci);
    internalErr = guarded_failure("[scilab_destroy] Error by sci_if_destroy() ???\r\n");
  }
  int result = finish(sciErr, internalErr, nullptr, false);
  if (result == 0) printf("[scilab_destroy] +++++++++++++++++++++ \r\n");
  return result;
}

int scilab_exec() {
  SciErr sciErr{};
  int internalErr = 0;
  // Unlike the others, exec prints no banner lines, and a guarded failure prints only the record's
  // text and info.
  if (!checkInputArgument(pvApiCtx, 2, 2) || !checkOutputArgument(pvApiCtx, 0, 1)) return 0;

  void* p_sci = nullptr;
  int command = 0;
  internalErr = read_handle(sciErr, "[scilab_exec] Error: arg1 type is not a pointer ??? \r\n", p_sci);
  if (ok(sciErr, internalErr))
    internalErr = read_code(sciErr, 2,
                            {"[scilab_exec] Error: arg2 type is not double ???\r\n",
                             "[scilab_exec] Error: arg2 is not a scalar ??? \r\n",
                             "[scilab_exec] Error: arg2 is complex ??? \r\n"},
                            command);
  if (ok(sciErr, internalErr)) {
    sci_error_flag = 0;
    sci_if_exec(p_sci, command);
    internalErr = guarded_failure(nullptr);
  }
  return finish(sciErr, internalErr, nullptr, false);
}

int scilab_set() {
  SciErr sciErr{};
  int internalErr = 0;
  if (!checkInputArgument(pvApiCtx, 3, 3) || !checkOutputArgument(pvApiCtx, 0, 1)) return 0;

  void* p_sci = nullptr;
  int param = 0;
  // s_x stays as initialised here unless read_data fills it from argument 3.
  var_struct s_x{};
  internalErr = read_handle(sciErr, "[scilab_set] Error: arg1 type is not a pointer ??? \r\n", p_sci);
  if (ok(sciErr, internalErr))
    internalErr = read_code(sciErr, 2,
                            {"[scilab_set] Error: arg2 type is not double ???\r\n",
                             "[scilab_set] Error: arg2 is not a scalar ??? \r\n",
                             "[scilab_set] Error: arg2 is complex ??? \r\n"},
                            param);
  if (ok(sciErr, internalErr))
    internalErr = read_data(sciErr, "[scilab_set] Error: arg3 type is not supported ???\r\n", s_x);
  if (ok(sciErr, internalErr)) {
    sci_error_flag = 0;
    sci_if_set(p_sci, param, &s_x);
    internalErr = guarded_failure("[scilab_set] Error by sci_if_set() ???\r\n");
  }
  return finish(sciErr, internalErr, nullptr, false);
}

int scilab_get() {
  SciErr sciErr{};
  int internalErr = 0;
  if (!checkInputArgument(pvApiCtx, 2, 2) || !checkOutputArgument(pvApiCtx, 1, 1)) return 0;

  void* p_sci = nullptr;
  int param = 0;
  // s_y is value-initialised, so finish's p_var test has a defined value even when sci_if_get
  // never runs.
  var_struct s_y{};
  internalErr = read_handle(sciErr, "[scilab_get] Error: arg1 type is not a pointer ??? \r\n", p_sci);
  if (ok(sciErr, internalErr))
    internalErr = read_code(sciErr, 2,
                            {"[scilab_get] Error: arg2 type is not double ???\r\n",
                             "[scilab_get] Error: arg2 is not a scalar ??? \r\n",
                             "[scilab_get] Error: arg2 is complex ??? \r\n"},
                            param);
  if (ok(sciErr, internalErr)) {
    sci_error_flag = 0;
    // The guarded failure is checked before anything is allocated, so a flagged call creates no
    // script output.
    s_y = sci_if_get(p_sci, param);
    internalErr = guarded_failure("[scilab_get] Error by sci_if_get() ???\r\n");
    // When alloc_result fails, internalErr or sciErr makes finish delete s_y instead of copying
    // it.
    if (!internalErr) internalErr = alloc_result(sciErr, s_y, "[scilab_get] Error: result type is unknown ??? \r\n");
  }
  return finish(sciErr, internalErr, &s_y, true);
}

int scilab_gen() {
  SciErr sciErr{};
  int internalErr = 0;
  if (!checkInputArgument(pvApiCtx, 2, 2) || !checkOutputArgument(pvApiCtx, 1, 1)) return 0;

  void* p_sci = nullptr;
  var_struct s_ce{};
  var_struct s_y{};
  internalErr = read_handle(sciErr, "[scilab_gen] Error: arg1 type is not a pointer ??? \r\n", p_sci);
  if (ok(sciErr, internalErr))
    internalErr = read_ce(sciErr, "[scilab_gen] Error: arg2 is not boolean ??? \r\n", s_ce);
  if (ok(sciErr, internalErr)) {
    sci_error_flag = 0;
    // gen has no data argument; the clock enables alone drive the call.
    s_y = sci_if_gen(p_sci, &s_ce);
    internalErr = guarded_failure("[scilab_gen] Error by sci_if_gen() ???\r\n");
    if (!internalErr) internalErr = alloc_result(sciErr, s_y, "[scilab_gen] Error: result type is unknown ??? \r\n");
  }
  return finish(sciErr, internalErr, &s_y, true);
}

int scilab_proc() {
  SciErr sciErr{};
  int internalErr = 0;
  if (!checkInputArgument(pvApiCtx, 3, 3) || !checkOutputArgument(pvApiCtx, 1, 1)) return 0;

  void* p_sci = nullptr;
  var_struct s_ce{};
  var_struct s_x{};
  var_struct s_y{};
  internalErr = read_handle(sciErr, "[scilab_proc] Error: arg1 type is not a pointer ??? \r\n", p_sci);
  if (ok(sciErr, internalErr))
    internalErr = read_ce(sciErr, "[scilab_proc] Error: arg2 is not boolean ??? \r\n", s_ce);
  if (ok(sciErr, internalErr))
    internalErr = read_data(sciErr, "[scilab_proc] Error: arg3 type is not supported ???\r\n", s_x);
  if (ok(sciErr, internalErr)) {
    sci_error_flag = 0;
    // The handle, the enables and the data come from positions 1, 2 and 3, each checked before
    // this call.
    s_y = sci_if_proc(p_sci, &s_ce, &s_x);
    internalErr = guarded_failure("[scilab_proc] Error by sci_if_proc() ???\r\n");
    if (!internalErr) internalErr = alloc_result(sciErr, s_y, "[scilab_proc] Error: result type is unknown ??? \r\n");
  }
  return finish(sciErr, internalErr, &s_y, true);
}

// The arrays are writable because GenericTable::name and StrCtx::pstName are char*, not const.
char name_create[] = "SCI_CREATE";
char name_set[] = "SCI_SET";
char name_get[] = "SCI_GET";
char name_exec[] = "SCI_EXEC";
char name_gen[] = "SCI_GEN";
char name_proc[] = "SCI_PROC";
char name_destroy[] = "SCI_DESTROY";

}  // namespace

// Row k serves the script function the host numbers k.
GenericTable gateway_table[] = {
    {sci_gateway, scilab_create, name_create},
    {sci_gateway, scilab_set, name_set},
    {sci_gateway, scilab_get, name_get},
    {sci_gateway, scilab_exec, name_exec},
    {sci_gateway, scilab_gen, name_gen},
    {sci_gateway, scilab_proc, name_proc},
    {sci_gateway, scilab_destroy, name_destroy},
    {nullptr, nullptr, nullptr},
};

// The host's entry point. It picks the gateway function from the number the host has written into
// com_.
extern "C" __attribute__((visibility("default"))) int sci_gate_function_() {
  int* inputs = getNbInputArgument(pvApiCtx);
  // A negative input count is clamped to 0, so output_position never yields a position below 1.
  if (*inputs < 0) *inputs = 0;

  // A number outside the table is the loader's mistake; it must not index past the table.
  constexpr int rows = sizeof(gateway_table) / sizeof(gateway_table[0]) - 1;
  // The number is 1-based. For example, k = 3 selects row 2 (scilab_get), and rows is 7 because
  // the null terminator is excluded.
  const int k = com_.function_number;
  if (k < 1 || k > rows) return 0;

  const GenericTable& row = gateway_table[k - 1];
  // A row without a caller does nothing and still returns 0.
  if (row.f) {
    // The context is allocated only the first time no host context exists, and it is kept for
    // every later call.
    if (!pvApiCtx) pvApiCtx = static_cast<StrCtx*>(MyHeapAlloc(sizeof(StrCtx), __FILE__, __LINE__));
    if (!pvApiCtx) return 0;
    // The name is rewritten on every call, so the context always names the script function now
    // running.
    pvApiCtx->pstName = row.name;
    // sci_gateway runs the row's function for its name. Its result is discarded, and the entry
    // always returns 0.
    row.f(row.name, row.F);
  }
  return 0;
}
