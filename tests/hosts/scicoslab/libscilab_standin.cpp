// Stand-in for ScicosLab's host library: the fifteen entries the gateway imports, over one
// numeric stack with a double view and an int view.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "hosts/scicoslab/libscilab.h"
#include "tests/hosts/scicoslab/standin.h"

using scicoslab_host::variable;
namespace detail = scicoslab_host::detail;

// The numeric stack the gateway reads and writes by index, as doubles or through the int view; the
// alignment keeps both views over the same memory.
alignas(8) double host_stack[detail::kStackDoubles];
std::int32_t host_output_slots[detail::kOutputSlotByte / 4 + 4];
std::int32_t host_call_record[16];
std::int32_t host_stack_record[4];

namespace scicoslab_host::detail {

// The one session every entry below shares, built on first use; it holds the current call's
// variables, base, limits and outcome.
session& current() {
  static session s;
  return s;
}

// Hands out doubles from the top of the stack and returns the index of the first one, or 0 when
// the request is refused, so a returned 0 always means failure. The end is the session limit when
// one is set, otherwise one past the full stack. For example, with next_free 10, end 12 and count
// 3, 13 > 12, so the call returns 0. Negative counts are refused too.
int allocate_doubles(int count) {
  session& s = current();
  int end = s.limit > 0 ? s.limit : kStackDoubles + 1;
  if (count < 0 || s.next_free + count > end) return 0;
  int index = s.next_free;
  s.next_free += count;
  return index;
}

// Rounds up to whole doubles, then maps double index d to int index 2(d-1)+1. Five ints take three
// doubles; if they start at double 4, the ints start at int index 7.
int allocate_ints(int count) {
  int index = allocate_doubles((count + 1) / 2);
  return index ? 2 * (index - 1) + 1 : 0;
}

}  // namespace scicoslab_host::detail

namespace {

// Formats twice: once on a copy of the list to measure the text, since a va_list is used up by a
// call. The second pass writes into the string, whose buffer holds the terminating null too. A
// format error gives an empty string.
std::string format(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string text(n > 0 ? n : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, fmt, args);
  return text;
}

// Records why the host refused and returns 0, the host's failure value, so each entry can return
// this directly; a later refusal in the same call replaces an earlier one.
int refuse(const std::string& why) {
  detail::current().out->refusal = why;
  return 0;
}

// Type names arrive with a length and no terminator, so only a one-character name can match.
bool is_letter(const char* type, unsigned long length, char letter) { return length == 1 && type[0] == letter; }

std::string refused_read(int position) { return "argument " + std::to_string(position) + ": refused"; }

// Positions are counted from the session base; gives null when nothing sits there.
detail::slot_variable* at_position(int position) {
  auto& slots = detail::current().slots;
  auto it = slots.find(detail::current().base + position);
  return it == slots.end() ? nullptr : &it->second;
}

// Real and complex share one type number; which one it is travels separately as the complex flag.
int type_number(variable::kind_t kind) {
  switch (kind) {
    case variable::real:
    case variable::complex: return detail::kTypeDouble;
    case variable::boolean: return detail::kTypeBoolean;
    case variable::integer: return detail::kTypeInteger;
    case variable::text: return detail::kTypeString;
    case variable::pointer: return detail::kTypePointer;
  }
  return 0;
}

// The range is inclusive: for min 2 and max 2, a count of 3 refuses with "sci_get: wrong number of
// input arguments (3)".
int check_count(const char* name, unsigned long length, int count, int minimum, int maximum, const char* what) {
  if (count >= minimum && count <= maximum) return 1;
  return refuse(std::string(name, length) + ": wrong number of " + what + " arguments (" + std::to_string(count) +
                ")");
}

// "i" on a real matrix: the interpreter converts the elements to ints in place.
bool convert_to_ints(detail::slot_variable& v) {
  // The ints overwrite the doubles' own storage. Int k lies inside double re_index+k/2, which is
  // never after double re_index+k, so no double is overwritten before it is read.
  int n = v.rows * v.cols;
  std::int32_t* ints = detail::int_at(2 * (v.re_index - 1) + 1);
  for (int k = 0; k < n; ++k) {
    double x = *detail::double_at(v.re_index + k);
    // Refuses NaN and anything of magnitude 2^31 or more; the cast then truncates toward zero, so
    // -7.9 becomes -7.
    if (!(std::fabs(x) < 2147483648.0)) return false;
    ints[k] = static_cast<std::int32_t>(x);
  }
  v.kind = variable::integer;
  v.int_index = 2 * (v.re_index - 1) + 1;
  return true;
}

}  // namespace

// The count comes from the call record word, not from the variables on the stack, so a call can
// state any count.
int host_check_inputs(char* name, int* minimum, int* maximum, unsigned long name_length) {
  return check_count(name, name_length, detail::word_at(host_call_record, detail::kInputCountByte), *minimum, *maximum,
                     "input");
}

int host_check_outputs(char* name, int* minimum, int* maximum, unsigned long name_length) {
  return check_count(name, name_length, detail::current().outputs, *minimum, *maximum, "output");
}

// Checks run in a fixed order: whether the argument exists, then whether its read is refused, then
// its type. For 'p' the handed-out value is the stack index holding the address; for 'i' a real
// matrix is converted first and an empty one is refused.
int host_get_arg(int* position, const char* type, int* rows, int* cols, void* out, unsigned long type_length) {
  detail::slot_variable* v = at_position(*position);
  if (!v) return refuse("argument " + std::to_string(*position) + " missing");
  if (*position == detail::current().refused_read) return refuse(refused_read(*position));
  std::string wrong = "argument " + std::to_string(*position) + ": wrong type";
  if (is_letter(type, type_length, 'p')) {
    if (v->kind != variable::pointer) return refuse(wrong);
    *rows = *cols = 1;
    *static_cast<int*>(out) = v->re_index;
    return 1;
  }
  if (is_letter(type, type_length, 'i')) {
    if (v->kind == variable::real && !convert_to_ints(*v)) return refuse(wrong);
    if (v->kind != variable::integer || v->rows * v->cols < 1) return refuse(wrong);
    *rows = v->rows;
    *cols = v->cols;
    *static_cast<int*>(out) = v->int_index;
    return 1;
  }
  if (is_letter(type, type_length, 'b')) {
    if (v->kind != variable::boolean) return refuse(wrong);
    *rows = v->rows;
    *cols = v->cols;
    *static_cast<int*>(out) = v->int_index;
    return 1;
  }
  if (is_letter(type, type_length, 'I')) {
    if (v->kind != variable::integer) return refuse(wrong);
    *rows = v->rows;
    *cols = v->cols;
    auto* d = static_cast<host_int_descriptor*>(out);
    // The descriptor's four fields are rows, columns, element size 4 and the int index; the
    // elements pointer goes into the stack itself.
    std::int32_t fields[4] = {v->rows, v->cols, 4, v->int_index};
    std::memcpy(d->other_fields, fields, sizeof fields);
    d->elements = detail::int_at(v->int_index);
    return 1;
  }
  return refuse("unknown type letter");
}

int host_get_double_arg(int* position, const char* type, int* is_complex, int* rows, int* cols, int* re_index,
                        int* im_index, unsigned long type_length) {
  detail::slot_variable* v = at_position(*position);
  if (!v) return refuse("argument " + std::to_string(*position) + " missing");
  if (*position == detail::current().refused_read) return refuse(refused_read(*position));
  if (!is_letter(type, type_length, 'd') || (v->kind != variable::real && v->kind != variable::complex))
    return refuse("argument " + std::to_string(*position) + ": wrong type");
  *is_complex = v->kind == variable::complex ? 1 : 0;
  *rows = v->rows;
  *cols = v->cols;
  *re_index = v->re_index;
  *im_index = v->im_index;
  return 1;
}

// Unlike reads by position, this takes an absolute slot, so no base is added; an empty slot gives
// 0.
int host_arg_type(int* slot) {
  auto& slots = detail::current().slots;
  auto it = slots.find(*slot);
  return it == slots.end() ? 0 : type_number(it->second.kind);
}

int host_create_double(int* position, const char* type, int* is_complex, int* rows, int* cols, int* re_index,
                       int* im_index, unsigned long type_length) {
  if (!is_letter(type, type_length, 'd') || *rows < 0 || *cols < 0) return refuse("bad output request");
  int n = *rows * *cols;
  detail::slot_variable v;
  v.kind = *is_complex ? variable::complex : variable::real;
  v.rows = *rows;
  v.cols = *cols;
  // A complex result takes 2n doubles, real parts first; a 2x3 complex matrix takes 12, with its
  // imaginary parts starting at re_index+6.
  v.re_index = detail::allocate_doubles(*is_complex ? 2 * n : n);
  if (!v.re_index) return refuse("stack full");
  v.im_index = *is_complex ? v.re_index + n : 0;
  *re_index = v.re_index;
  *im_index = v.im_index;
  detail::current().slots[detail::current().base + *position] = v;
  return 1;
}

int host_create_arg(int* position, const char* type, int* rows, int* cols, int* index_cell,
                    unsigned long type_length) {
  bool boolean = is_letter(type, type_length, 'b');
  // Integer outputs are accepted only when the index cell holds 4 on entry; on success it is
  // overwritten with the int index.
  if (!boolean && !(is_letter(type, type_length, 'I') && *index_cell == 4)) return refuse("bad output request");
  if (*rows < 0 || *cols < 0) return refuse("bad output request");
  detail::slot_variable v;
  v.kind = boolean ? variable::boolean : variable::integer;
  v.rows = *rows;
  v.cols = *cols;
  v.int_index = detail::allocate_ints(*rows * *cols);
  if (!v.int_index) return refuse("stack full");
  *index_cell = v.int_index;
  detail::current().slots[detail::current().base + *position] = v;
  return 1;
}

int host_create_handle(int* position, const char* type, int* rows, int* cols, void* pointer,
                       unsigned long type_length) {
  if (!is_letter(type, type_length, 'p') || *rows != 1 || *cols != 1) return refuse("bad output request");
  detail::slot_variable v;
  v.kind = variable::pointer;
  v.rows = v.cols = 1;
  v.re_index = detail::allocate_doubles(1);
  if (!v.re_index) return refuse("stack full");
  *detail::double_at(v.re_index) = static_cast<double>(reinterpret_cast<std::uintptr_t>(pointer));
  detail::current().slots[detail::current().base + *position] = v;
  return 1;
}

// The name is recorded before the call and the result after it, so the two lists pair up entry by
// entry.
int host_gateway_caller(char* name, host_gateway_function function) {
  detail::current().out->names_called.emplace_back(name);
  int returned = function(name);
  detail::current().out->returned.push_back(returned);
  return returned;
}

void host_print(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  detail::current().out->console += format(fmt, args);
  va_end(args);
}

int host_error(int number, const char* fmt, ...) {
  scicoslab_host::outcome& out = *detail::current().out;
  va_list args;
  va_start(args, fmt);
  std::string message = format(fmt, args);
  va_end(args);
  // The interpreter reports the first error of a call.
  if (out.errors_raised++ == 0) {
    out.error_number = number;
    out.error_message = message;
    out.error_format = fmt;
  }
  return 0;
}
