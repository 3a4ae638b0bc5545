// Drives the guarded layer as a host adapter does: clear the flag, call, read the record.
#include <cstdio>

#include "framework/guarded.h"

namespace {
void show(const char* what) {
  std::printf("%s -> flag %d, info %d, text \"%s\"\n", what, sci_error_flag, sci_error_info, sci_error_text);
}
}  // namespace

int main() {
  set_error_flag(0);
  void* h = sci_if_create(42);
  show("create block type 42");
  std::printf("handle %p\n", h);

  set_error_flag(0);
  sci_if_exec(nullptr, SCI_RESET);
  show("reset through a null handle");
  return 0;
}
