/*
 * Carries a Python host's calls into the guarded sci_if_* layer and ends the process on any
 * failure. Each export checks the handle, clears the shared error flag, turns the host's py_var
 * records into var_struct records after checking their type codes, makes the guarded call, and
 * then checks the flag. A set flag prints the export's own error line, hands the error record to
 * the host's handler and aborts. A result is copied into a buffer that the host's allocator
 * supplies. scipy_init must register that allocator first, or get, gen and proc fail with
 * SCIPY_ERR_NULL_POINTER.
 */
#include "hosts/python/scipy_api.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "framework/codes.h"
#include "framework/errors.h"
#include "framework/guarded.h"

// The error record of this deliverable; the core writes it through the setters.
int sci_error_flag = 0;
int sci_error_info = 0;
char sci_error_text[SCI_ERROR_TEXT_SIZE] = "";

// bounded_copy cuts a long text short to fit the record rather than write past it.
void set_error_text(const char* text) { bounded_copy(sci_error_text, SCI_ERROR_TEXT_SIZE, text); }
void set_error_flag(int code) { sci_error_flag = code; }
void set_error_info(int info) { sci_error_info = info; }

namespace {

// Both are set together by scipy_init and stay null until it succeeds.
scipy_allocator_fn scipy_allocator = nullptr;
scipy_error_handler_fn scipy_error_handler = nullptr;

// Handles and callbacks alike are printed as full-width addresses.
template <class T>
std::uintptr_t address(T* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

// Whatever was printed must reach the host's stdout even when it is a pipe or a file:
// abort() does not flush.
void flush_output() {
  std::cout.flush();
  std::fflush(stdout);
}

// Flushing before the handler keeps earlier output ahead of anything the handler prints, and
// flushing again after it keeps the handler's own output. The handler gets the record as the core
// or scipy_raise_error left it.
[[noreturn]] void scipy_error_exit() {
  flush_output();
  if (scipy_error_handler) scipy_error_handler(sci_error_text, sci_error_info, sci_error_flag);
  flush_output();
  std::abort();
}

// The record is filled before the exit so that the handler sees this error and not an older one.
[[noreturn]] void scipy_raise_error(const char* text, int info, int err) {
  set_error_flag(err);
  set_error_info(info);
  set_error_text(text);
  scipy_error_exit();
}

// The twelve value codes; any other sci_type in a record is refused.
bool is_value_code(int code) {
  switch (code) {
    case VAR_DOUBLE: case VAR_VEC: case VAR_MAT:
    case VAR_COMPLEX: case VAR_CVEC: case VAR_CMAT:
    case VAR_INT: case VAR_IVEC: case VAR_IMAT:
    case VAR_BOOL: case VAR_BVEC: case VAR_BMAT:
      return true;
    default:
      return false;
  }
}

// A clock enable must be one of the boolean kinds: bool, bvec or bmat.
bool is_bool_code(int code) { return code == VAR_BOOL || code == VAR_BVEC || code == VAR_BMAT; }

// py_var is the host's name for the Python var_struct: the same fields, p_var untyped.
template <class To, class From>
To copy_record(const From& from) {
  To to{};
  to.data = from.data;
  to.rows = from.rows;
  to.cols = from.cols;
  to.sci_type = from.sci_type;
  // p_var is void* on the host side, so it is cast to whatever pointer type the target record
  // declares.
  to.p_var = static_cast<decltype(to.p_var)>(from.p_var);
  return to;
}

var_struct scipy_to_var_struct(const py_var* y) {
  // A missing record would otherwise be read through a null pointer.
  if (!y) scipy_raise_error("[scipy_to_var_struct] :: null pointer exception ::", 0, SCIPY_ERR_NULL_POINTER);
  if (!is_value_code(y->sci_type))
    scipy_raise_error("[scipy_to_var_struct] :: unknown type exception:: sci_type = ", y->sci_type,
                      SCIPY_ERR_UNKNOWN_TYPE);
  return copy_record<var_struct>(*y);
}

py_var var_struct_to_scipy(const var_struct* s) {
  if (!is_value_code(s->sci_type))
    scipy_raise_error("[var_struct_to_scipy] ::unknown var type exception:: sci_type=", s->sci_type,
                      SCIPY_ERR_UNKNOWN_TYPE);
  return copy_record<py_var>(*s);
}

// Only the buffer address is taken from the host record; rows, cols and type stay as the core set
// them.
void set_p_pyVar(var_struct* s, const py_var* y) {
  if (!is_value_code(s->sci_type))
    scipy_raise_error("[set_p_pyVar] ::unknow type exception:: sci_type = ", s->sci_type, SCIPY_ERR_UNKNOWN_TYPE);
  s->data = y->data;
}

// Both failures use SCIPY_ERR_NULL_POINTER: a missing allocator, or an allocator that returns null
// to refuse the request.
void* scipy_alloc_callback(py_var y) {
  if (!scipy_allocator)
    scipy_raise_error("[scipy_alloc_callback] :: null callback exception ::", 0, SCIPY_ERR_NULL_POINTER);
  void* buffer = scipy_allocator(y);
  if (!buffer) scipy_raise_error("[scipy_alloc_callback] :: null pointer exception ::", 0, SCIPY_ERR_NULL_POINTER);
  return buffer;
}

void require_handle(const void* p_sci, const char* null_text) {
  if (!p_sci) scipy_raise_error(null_text, 0, SCIPY_ERR_NULL_POINTER);
}

// For example, a ce record of kind VAR_VEC stops here, with info set to its code and err set to
// SCIPY_ERR_NOT_VALID_CE.
var_struct clock_enable(const py_var* ce, const char* not_valid_text) {
  var_struct s_ce = scipy_to_var_struct(ce);
  if (!is_bool_code(s_ce.sci_type)) scipy_raise_error(not_valid_text, s_ce.sci_type, SCIPY_ERR_NOT_VALID_CE);
  return s_ce;
}

// After a guarded call: a set flag is fatal, with the export's own error line first.
void check_guarded_call(const char* error_line) {
  if (!sci_error_flag) return;
  // error_line takes the text, info and flag in that order.
  std::printf(error_line, sci_error_text, sci_error_info, sci_error_flag);
  scipy_error_exit();
}

// Hands a successful result to the host: its buffer from the allocator, the elements
// copied in, the result value deleted.
void deliver(var_struct& s_y) {
  // The steps run in this order because the copy needs the host's buffer in s_y.data. The result
  // value is deleted only after its elements have been copied out.
  py_var y = var_struct_to_scipy(&s_y);
  y.data = scipy_alloc_callback(y);
  set_p_pyVar(&s_y, &y);
  sci_if_copy_var(&s_y);
  sci_if_delete_var(&s_y);
}

}  // namespace

int scipy_init(scipy_allocator_fn p_allocator, scipy_error_handler_fn p_error_handler) {
  // Both callbacks are needed. With either one null, no handler is registered, so the code prints
  // both addresses and aborts directly.
  if (p_allocator && p_error_handler) {
    scipy_allocator = p_allocator;
    scipy_error_handler = p_error_handler;
  } else {
    std::printf("[scipy_init] :: null pointer exception :: p_allocator = 0x%016" PRIXPTR
                " p_error_handler = 0x%016" PRIXPTR " \n",
                address(p_allocator), address(p_error_handler));
    flush_output();
    std::abort();
  }
  // -1 is the only value the function ever returns.
  return -1;
}

void* scipy_create(int type) {
  std::printf("[scipy_create] ..................... \r\n");
  // The flag is cleared before each guarded call, so a flag left over from an earlier call cannot
  // make this one look failed.
  set_error_flag(0);
  void* p_sci = sci_if_create(type);
  std::printf("sci_type = %d p_sci = 0x%" PRIXPTR " \r\n", type, address(p_sci));
  // The handle is printed before the check, even when creation failed and it is null.
  if (sci_error_flag) scipy_error_exit();
  std::printf("[scipy_create] +++++++++++++++++++++ \r\n");
  return p_sci;
}

void scipy_set(void* p_sci, int param, const py_var* value) {
  // The handle is checked before the flag is cleared, so a null handle ends the process with the
  // previous flag value replaced.
  require_handle(p_sci, "[scipy_set] :: null pointer exception ::");
  set_error_flag(0);
  var_struct s_x = scipy_to_var_struct(value);
  sci_if_set(p_sci, param, &s_x);
  check_guarded_call("[scipy_set] ::error in sci_if_set()::  %s  info=%d err=%d  \n");
}

void scipy_get(void* p_sci, int param) {
  require_handle(p_sci, "[scipy_get] :: null pointer exception ::");
  set_error_flag(0);
  var_struct s_y = sci_if_get(p_sci, param);
  check_guarded_call("[scipy_get] ::error in sci_if_get()::  %s  info=%d err=%d  \n");
  // A result is delivered only after the flag check has passed.
  deliver(s_y);
}

void scipy_exec(void* p_sci, int command) {
  require_handle(p_sci, "[scipy_exec] :: null pointer exception ::");
  set_error_flag(0);
  sci_if_exec(p_sci, command);
  check_guarded_call("[scipy_exec] ::error in sci_if_exec()::  %s  info=%d err=%d  \n");
}

void scipy_gen(void* p_sci, const py_var* ce) {
  require_handle(p_sci, "[scipy_gen] :: null pointer exception ::");
  set_error_flag(0);
  var_struct s_ce = clock_enable(ce, "[scipy_gen] ::not valid ce exception:: sci_type=");
  var_struct s_y = sci_if_gen(p_sci, &s_ce);
  check_guarded_call("[scipy_gen] ::error in sci_if_gen()::  %s  info=%d err=%d  \n");
  deliver(s_y);
}

void scipy_proc(void* p_sci, const py_var* ce, const py_var* x) {
  require_handle(p_sci, "[scipy_proc] :: null pointer exception ::");
  set_error_flag(0);
  // The clock enable is checked before the data record, so a bad ce is reported even when x is bad
  // too.
  var_struct s_ce = clock_enable(ce, "[scipy_proc] ::not valid ce exception:: sci_type=");
  var_struct s_x = scipy_to_var_struct(x);
  var_struct s_y = sci_if_proc(p_sci, &s_ce, &s_x);
  check_guarded_call("[scipy_proc] ::error in sci_if_proc()::  %s  info=%d err=%d \n");
  deliver(s_y);
}

void scipy_destroy(void* p_sci) {
  // The opening line is printed before the handle check, so it also appears for a null handle.
  std::printf("[scipy_destroy] ..................... \r\n");
  require_handle(p_sci, "[scipy_destroy] :: null pointer exception ::");
  set_error_flag(0);
  sci_if_destroy(p_sci);
  check_guarded_call("[scipy_destroy] ::error in sci_if_destroy()::  %s  info=%d err=%d  \n");
  std::printf("[scipy_destroy] +++++++++++++++++++++ \r\n");
}
