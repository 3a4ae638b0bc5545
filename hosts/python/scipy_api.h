#ifndef TANDREL_HOSTS_PYTHON_SCIPY_API_H
#define TANDREL_HOSTS_PYTHON_SCIPY_API_H

// The plain C interface of libtandrel_capi.so, as a Python host loads it through a
// foreign-function interface.
//
// Platform notes (x86-64 Linux; the interface was first laid out for 32-bit Windows):
// - py_var keeps its field order with natural alignment: offsets 0, 8, 12, 16, 24; 32 bytes.
// - Handles and callback pointers are printed at full pointer width, in upper-case hex like
//   the 32-bit "%X" and "%08p" they replace; nothing is truncated to 32 bits.
// - The error text is copied with a bounded copy that always ends in NUL.
// - A shared object needs no entry point of its own.

#include <cstddef>
#include <cstdint>

#define SCIPY_EXPORT extern "C" __attribute__((visibility("default")))

// The host's view of a value: the Python layout of the value-exchange record. In a result
// record p_var is the library's own result value, opaque to the host; in an input record it
// is copied through and ignored.
struct py_var {
  void* data;
  std::int32_t rows;
  std::int32_t cols;
  std::int32_t sci_type;
  void* p_var;
};
static_assert(offsetof(py_var, rows) == 8 && offsetof(py_var, cols) == 12 && offsetof(py_var, sci_type) == 16 &&
                  offsetof(py_var, p_var) == 24 && sizeof(py_var) == 32,
              "the host declares this record byte for byte");

// The allocator gets the result's record by value (its data carries no value yet) and
// returns a host buffer for rows*cols elements of the kind sci_type names.
typedef void* (*scipy_allocator_fn)(py_var y);
// Called once, with the error record, right before the process ends; its result is ignored.
typedef int (*scipy_error_handler_fn)(char* text, int info, int err);

// Error numbers of this adapter, stored in the error flag beside the guarded layer's codes
// (the text tells them apart).
enum : int {
  SCIPY_ERR_NULL_POINTER = 1,  // null handle, no allocator, or a null buffer from it
  SCIPY_ERR_UNKNOWN_TYPE = 2,  // a record's sci_type is none of the twelve codes
  SCIPY_ERR_NOT_VALID_CE = 3,  // a clock enable that is not boolean
};

SCIPY_EXPORT int scipy_init(scipy_allocator_fn p_allocator, scipy_error_handler_fn p_error_handler);
SCIPY_EXPORT void* scipy_create(int type);
SCIPY_EXPORT void scipy_set(void* p_sci, int param, const py_var* value);
SCIPY_EXPORT void scipy_get(void* p_sci, int param);
SCIPY_EXPORT void scipy_exec(void* p_sci, int command);
SCIPY_EXPORT void scipy_gen(void* p_sci, const py_var* ce);
SCIPY_EXPORT void scipy_proc(void* p_sci, const py_var* ce, const py_var* x);
SCIPY_EXPORT void scipy_destroy(void* p_sci);

#endif
