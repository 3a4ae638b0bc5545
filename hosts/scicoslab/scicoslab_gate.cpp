// The ScicosLab gateway: seven script functions over the host's stack interface. Each reads
// its arguments from the host's stack into records that point into that stack, makes one
// guarded call and leaves the result on the stack or raises host error 999.

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "framework/guarded.h"
#include "hosts/scicoslab/libscilab.h"

// The deliverable's error record.
int sci_error_flag = 0;
int sci_error_info = 0;
char sci_error_text[SCI_ERROR_TEXT_SIZE] = "";

void set_error_text(const char* text) { bounded_copy(sci_error_text, SCI_ERROR_TEXT_SIZE, text); }
void set_error_flag(int code) { sci_error_flag = code; }
void set_error_info(int info) { sci_error_info = info; }

namespace {

// Number that every failure of this gateway raises through host_error: a reported guarded failure,
// a null handle from create, or a data kind with no mapping.
constexpr int kHostErrorNumber = 999;

// The limits are copied into locals so their addresses can be passed, since the host takes counts
// by address and only the name length by value.
bool check_inputs(char* name, int minimum, int maximum) {
  return host_check_inputs(name, &minimum, &maximum, std::strlen(name)) != 0;
}

bool check_outputs(char* name, int minimum, int maximum) {
  return host_check_outputs(name, &minimum, &maximum, std::strlen(name)) != 0;
}

// The stack keeps a handle as a double. Read it back at full pointer width; a number no
// address can have becomes the null handle, which the guarded layer refuses.
void* handle_from_number(double number) {
  constexpr double kAddressRange = 18446744073709551616.0;  // 2^64
  // The test is written negated so that NaN, negatives and anything at or above 2^64 all become
  // the null handle; 2^64 itself is excluded because converting it to uintptr_t would be out of
  // range.
  if (!(number >= 0.0 && number < kAddressRange)) return nullptr;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(number));
}

bool read_handle(int position, void** handle) {
  int rows = 0, cols = 0, index = 0;
  // For "p" the host stores in index the stack index of the double holding the handle; the final 1
  // is the length of the type code.
  if (!host_get_arg(&position, "p", &rows, &cols, &index, 1)) return false;
  *handle = handle_from_number(*host_stack_double(index));
  return true;
}

bool read_code(int position, int* code) {
  int rows = 0, cols = 0, index = 0;
  // For "i" the index names a 32-bit int, so the code is read through the int view of the stack
  // rather than the double view.
  if (!host_get_arg(&position, "i", &rows, &cols, &index, 1)) return false;
  *code = *host_stack_int(index);
  return true;
}

bool read_clock_enable(int position, var_struct* ce) {
  int rows = 0, cols = 0, index = 0;
  if (!host_get_arg(&position, "b", &rows, &cols, &index, 1)) return false;
  *ce = var_struct{host_stack_int(index), nullptr, rows, cols, VAR_BMAT, nullptr};
  return true;
}

enum class read_status { ok, refused, unsupported };

// The data argument: its kind decides how it is read.
read_status read_data(int position, var_struct* x) {
  int inputs = host_word(host_call_record, HOST_CALL_INPUTS_BYTE);
  // Converts a position into an absolute slot, with the last input at the top: with top 10 and 3
  // inputs, position 3 gives slot 10 and position 1 gives slot 8.
  int slot = host_word(host_stack_record, HOST_STACK_TOP_BYTE) + position - inputs;
  int rows = 0, cols = 0;
  switch (host_arg_type(&slot)) {
    case HOST_TYPE_DOUBLE: {
      int is_complex = 0, re = 0, im = 0;
      if (!host_get_double_arg(&position, "d", &is_complex, &rows, &cols, &re, &im, 1)) return read_status::refused;
      // A complex matrix keeps separate real and imaginary parts on the stack, so both indexes
      // become pointers.
      if (is_complex)
        *x = var_struct{host_stack_double(re), host_stack_double(im), rows, cols, VAR_CMAT, nullptr};
      else
        *x = var_struct{host_stack_double(re), nullptr, rows, cols, VAR_MAT, nullptr};
      return read_status::ok;
    }
    case HOST_TYPE_BOOLEAN: {
      int index = 0;
      if (!host_get_arg(&position, "b", &rows, &cols, &index, 1)) return read_status::refused;
      *x = var_struct{host_stack_int(index), nullptr, rows, cols, VAR_BMAT, nullptr};
      return read_status::ok;
    }
    case HOST_TYPE_INTEGER: {
      host_int_descriptor descriptor{};
      // For "I" the host fills the whole descriptor, but only its element pointer at byte 16 is
      // kept.
      if (!host_get_arg(&position, "I", &rows, &cols, &descriptor, 1)) return read_status::refused;
      *x = var_struct{descriptor.elements, nullptr, rows, cols, VAR_IMAT, nullptr};
      return read_status::ok;
    }
    default:
      // This is kept apart from refused so the caller raises its own unsupported-type message,
      // while a refused read simply returns.
      return read_status::unsupported;
  }
}

// Reports a failed guarded call to the host. Returns whether there was one.
bool report_failure(char* name) {
  // Each gateway sets the flag to 0 just before its guarded call, so a nonzero value here belongs
  // to that call.
  if (sci_error_flag == 0) return false;
  // The text and info are printed first because host_error carries only the flag.
  host_print("\n%s:\n info:%d\n", sci_error_text, sci_error_info);
  host_error(kHostErrorNumber, "%s failed err=%d", name, sci_error_flag);
  return true;
}

// The host gets the script name and the number as the format's two arguments.
void report_unsupported(const char* format, char* name) { host_error(kHostErrorNumber, format, name, -1); }

// Leaves a result on the stack as output 1 at the given position. The result value is
// deleted on every road.
void return_result(char* name, var_struct s_y, int position, const char* unsupported_format) {
  // The dimensions are copied into locals so they can be passed by address.
  int rows = s_y.rows, cols = s_y.cols;
  int created = 0;
  switch (s_y.sci_type) {
    case VAR_DOUBLE: case VAR_VEC: case VAR_MAT:
    case VAR_COMPLEX: case VAR_CVEC: case VAR_CMAT: {
      // Within this group, kinds at or above VAR_COMPLEX are treated as complex and get an
      // imaginary part.
      int is_complex = (s_y.sci_type >= VAR_COMPLEX) ? 1 : 0;
      int re = 0, im = 0;
      created = host_create_double(&position, "d", &is_complex, &rows, &cols, &re, &im, 1);
      if (created) {
        s_y.data_re = host_stack_double(re);
        if (is_complex) s_y.data_im = host_stack_double(im);
      }
      break;
    }
    case VAR_BOOL: case VAR_BVEC: case VAR_BMAT: {
      int index = 0;
      created = host_create_arg(&position, "b", &rows, &cols, &index, 1);
      if (created) s_y.data_re = host_stack_int(index);
      break;
    }
    case VAR_INT: case VAR_IVEC: case VAR_IMAT: {
      // On the way in this cell holds the element width. On success the host replaces it with the
      // stack index of the new elements.
      int index = 4;  // element width in bytes
      created = host_create_arg(&position, "I", &rows, &cols, &index, 1);
      if (created) s_y.data_re = host_stack_int(index);
      break;
    }
    default:
      // created stays 0 here, so the value is still deleted below.
      report_unsupported(unsupported_format, name);
      break;
  }
  if (!created) {
    sci_if_delete_var(&s_y);
    return;
  }
  // data_re, and data_im for complex kinds, now point at the freshly created stack storage when
  // sci_if_copy_var receives the value, before it is deleted.
  sci_if_copy_var(&s_y);
  sci_if_delete_var(&s_y);
  // This tells the host that output 1 is the variable at this position. Each caller passes one
  // past its inputs: 2 for create, 3 for get and gen, 4 for proc.
  host_word(host_output_slots, HOST_OUTPUT_SLOT_BYTE) = position;
}

void print_handle(void* p_sci) { std::printf("p_sci = 0x%" PRIXPTR " \r\n", reinterpret_cast<std::uintptr_t>(p_sci)); }

int scicoslab_create(char* name) {
  std::printf("[scicoslab_create] ..................... \r\n");
  int type = 0;
  if (!check_inputs(name, 1, 1) || !check_outputs(name, 1, 1) || !read_code(1, &type)) return 0;
  sci_error_flag = 0;
  void* p_sci = sci_if_create(type);
  if (!report_failure(name)) {
    // A null handle with no reported failure is still raised as an error, with err=0 since the
    // flag is unchanged.
    if (!p_sci) {
      host_error(kHostErrorNumber, "%s failed err=%d", name, sci_error_flag);
    } else {
      int position = 2, one = 1;
      // The handle is stored as a 1x1 pointer variable at position 2, just above the single input.
      if (!host_create_handle(&position, "p", &one, &one, p_sci, 1)) {
        // No script variable will ever name this block: end it rather than lose it.
        sci_if_destroy(p_sci);
        return 0;
      }
      host_word(host_output_slots, HOST_OUTPUT_SLOT_BYTE) = position;
    }
  }
  // This also runs after a reported failure, printing whatever handle came back.
  print_handle(p_sci);
  std::printf("[scicoslab_create] +++++++++++++++++++++ \r\n");
  return 0;
}

int scicoslab_destroy(char* name) {
  std::printf("[scicoslab_destroy] ..................... \r\n");
  void* p_sci = nullptr;
  if (!check_inputs(name, 1, 1) || !read_handle(1, &p_sci)) return 0;
  print_handle(p_sci);
  sci_error_flag = 0;
  sci_if_destroy(p_sci);
  // The closing trace line is printed only when destroy reports no failure.
  if (report_failure(name)) return 0;
  std::printf("[scicoslab_destroy] +++++++++++++++++++++ \r\n");
  return 0;
}

int scicoslab_exec(char* name) {
  void* p_sci = nullptr;
  int command = 0;
  if (!check_inputs(name, 2, 2) || !read_handle(1, &p_sci) || !read_code(2, &command)) return 0;
  sci_error_flag = 0;
  // exec leaves nothing on the stack. Only the inputs are checked and no output is declared.
  sci_if_exec(p_sci, command);
  report_failure(name);
  return 0;
}

int scicoslab_set(char* name) {
  void* p_sci = nullptr;
  int param = 0;
  if (!check_inputs(name, 3, 3) || !read_handle(1, &p_sci) || !read_code(2, &param)) return 0;
  var_struct s_x{};
  switch (read_data(3, &s_x)) {
    case read_status::refused: return 0;
    case read_status::unsupported:
      // The format's %s and %d receive the script name and -1.
      report_unsupported("[scicoslab_set]:Unsupported argument type %s failed err=%d", name);
      return 0;
    case read_status::ok: break;
  }
  sci_error_flag = 0;
  sci_if_set(p_sci, param, &s_x);
  report_failure(name);
  return 0;
}

int scicoslab_get(char* name) {
  void* p_sci = nullptr;
  int param = 0;
  // Zero or one output is accepted, so a script may call get without assigning the result.
  if (!check_inputs(name, 2, 2) || !check_outputs(name, 0, 1) || !read_handle(1, &p_sci) || !read_code(2, &param))
    return 0;
  sci_error_flag = 0;
  var_struct s_y = sci_if_get(p_sci, param);
  if (report_failure(name)) return 0;
  return_result(name, s_y, 3, "[scicoslab_get]:Unsupported argument type %s failed err=%d");
  return 0;
}

int scicoslab_gen(char* name) {
  void* p_sci = nullptr;
  var_struct s_ce{};
  if (!check_inputs(name, 2, 2) || !check_outputs(name, 1, 1) || !read_handle(1, &p_sci) ||
      !read_clock_enable(2, &s_ce))
    return 0;
  sci_error_flag = 0;
  var_struct s_y = sci_if_gen(p_sci, &s_ce);
  if (report_failure(name)) return 0;
  return_result(name, s_y, 3, "[scicoslab_gen]:Unsupported argument type %s failed err=%d");
  return 0;
}

int scicoslab_proc(char* name) {
  void* p_sci = nullptr;
  var_struct s_ce{}, s_x{};
  if (!check_inputs(name, 3, 3) || !check_outputs(name, 1, 1) || !read_handle(1, &p_sci) ||
      !read_clock_enable(2, &s_ce))
    return 0;
  switch (read_data(3, &s_x)) {
    case read_status::refused: return 0;
    case read_status::unsupported:
      report_unsupported("[scicoslab_proc]:Unsupported argument type %s failed err=%d", name);
      return 0;
    case read_status::ok: break;
  }
  sci_error_flag = 0;
  // s_ce and s_x point into the host's stack, so the call must finish before anything on the stack
  // moves.
  var_struct s_y = sci_if_proc(p_sci, &s_ce, &s_x);
  if (report_failure(name)) return 0;
  return_result(name, s_y, 4, "[scicoslab_proc]:Unsupported argument type %s failed err=%d");
  return 0;
}

struct gateway_row {
  int (*caller)(char*, host_gateway_function);
  host_gateway_function function;
  char name[16];  // writable: the host receives it as char*
};

// Row k serves function number k; the host registers the script names in this order.
gateway_row gateway_table[] = {
    {host_gateway_caller, scicoslab_create, "sci_create"},
    {host_gateway_caller, scicoslab_set, "sci_set"},
    {host_gateway_caller, scicoslab_get, "sci_get"},
    {host_gateway_caller, scicoslab_exec, "sci_exec"},
    {host_gateway_caller, scicoslab_gen, "sci_gen"},
    {host_gateway_caller, scicoslab_proc, "sci_proc"},
    {host_gateway_caller, scicoslab_destroy, "sci_destroy"},
    {nullptr, nullptr, ""},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int sci_gate_function_() {
  std::int32_t& inputs = host_word(host_call_record, HOST_CALL_INPUTS_BYTE);
  // A negative input count is clamped to 0 before any gateway reads this word to compute slots.
  if (inputs < 0) inputs = 0;
  int k = host_word(host_call_record, HOST_CALL_FUNCTION_BYTE);
  // A number outside the table names no function; never read past it.
  constexpr int kRows = sizeof(gateway_table) / sizeof(gateway_table[0]);
  if (k < 1 || k > kRows) return 0;
  gateway_row& row = gateway_table[k - 1];
  // The host's caller runs the row's function, handing it the row's writable script name.
  if (row.caller) row.caller(row.name, row.function);
  return 0;
}
