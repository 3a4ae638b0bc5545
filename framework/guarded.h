#ifndef TANDREL_FRAMEWORK_GUARDED_H
#define TANDREL_FRAMEWORK_GUARDED_H

// The flat interface the host adapters call. No exception leaves these functions: every
// failure becomes a printed line and an entry in the error record.

#include "framework/block.h"
#include "framework/record.h"

void* sci_if_create(int type);
void sci_if_destroy(void* p_sci);
void sci_if_exec(void* p_sci, int command);
void sci_if_set(void* p_sci, int param, var_struct* p_s_v);
var_struct sci_if_get(void* p_sci, int param);
var_struct sci_if_gen(void* p_sci, var_struct* p_s_ce);
var_struct sci_if_proc(void* p_sci, var_struct* p_s_ce, var_struct* p_s_x);
void sci_if_copy_var(var_struct* p_s_v);
void sci_if_delete_var(var_struct* p_s_v);

// Report routines: print the failure and write it into the error record.
void sci_if_report_exception(const char* context, sci_exception e, int code);
void sci_if_report_crash(const char* context, int code);

#endif
