#ifndef TANDREL_FRAMEWORK_RECORD_H
#define TANDREL_FRAMEWORK_RECORD_H

// The value-exchange record between host adapters and the guarded layer. Each build of the
// core picks one layout: TANDREL_LAYOUT_SCILAB (Scilab and ScicosLab: separate real and
// imaginary arrays, column-major, booleans as 32-bit integers) or TANDREL_LAYOUT_PYTHON (one
// interleaved array, row-major, booleans as bytes).
//
// Platform note (x86-64 Linux): the Python record keeps its field order with natural
// alignment, so its fields lie at offsets 0, 8, 12, 16 and 24 and it takes 32 bytes.

#include "framework/values.h"

#if defined(TANDREL_LAYOUT_SCILAB) == defined(TANDREL_LAYOUT_PYTHON)
#error "define exactly one of TANDREL_LAYOUT_SCILAB and TANDREL_LAYOUT_PYTHON"
#endif

#if defined(TANDREL_LAYOUT_SCILAB)
struct var_struct {
  void* data_re;
  double* data_im;
  int rows;
  int cols;
  int sci_type;
  SCI::sci_var* p_var;
};
#else
struct var_struct {
  void* data;
  int rows;
  int cols;
  int sci_type;
  SCI::sci_var* p_var;
};
static_assert(sizeof(var_struct) == 32, "the Python host reads this record byte for byte");
#endif

// A new value built from a host record; the caller owns it.
SCI::sci_var* create_var(var_struct* p_s_v);
// The same for an argument of one gen or proc call: where the layout stores the elements as the
// value does and the host's array is aligned for them, the value reads that array instead of a
// copy. The record's buffers must outlive the value. Either way any byte address is accepted.
SCI::sci_var* create_argument_var(var_struct* p_s_v);
// Copies the result value of the record into the host buffers the record points at.
void pop(var_struct* p_s_v);
// A record that describes v and owns it; data pointers stay null.
var_struct var_to_struct(SCI::sci_var* v);

#endif
