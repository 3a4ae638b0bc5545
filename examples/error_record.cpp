// The error record a host provides; the example programs play the host.
#include "framework/errors.h"

int sci_error_flag = 0;
int sci_error_info = 0;
char sci_error_text[SCI_ERROR_TEXT_SIZE] = "";

void set_error_text(const char* text) { bounded_copy(sci_error_text, SCI_ERROR_TEXT_SIZE, text); }
void set_error_flag(int code) { sci_error_flag = code; }
void set_error_info(int info) { sci_error_info = info; }
