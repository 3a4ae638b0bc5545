#ifndef TANDREL_TESTS_HOSTS_SCICOSLAB_STANDIN_H
#define TANDREL_TESTS_HOSTS_SCICOSLAB_STANDIN_H

// Inside the stand-in: the variables of the running call, shared by the host entries and
// the driver.

#include <map>

#include "tests/hosts/scicoslab/driver.h"

namespace scicoslab_host::detail {

// A variable on the stack: where its elements lie.
struct slot_variable {
  variable::kind_t kind = variable::real;
  int rows = 0;
  int cols = 0;
  int re_index = 0;   // double view: real, complex, pointer
  int im_index = 0;   // double view: complex
  int int_index = 0;  // int view: boolean, integer (and a real read with "i")
  std::string chars;
};

struct session {
  std::map<int, slot_variable> slots;  // by absolute slot
  int base = 0;                        // slot below argument 1
  int outputs = 0;
  int next_free = 1;                   // next free double index
  int limit = 0;                       // first double index not available; 0: the whole stack
  outcome* out = nullptr;
};

session& current();

// Stack space: a block of doubles, and ints packed two to a double.
int allocate_doubles(int count);
int allocate_ints(int count);

constexpr int kStackDoubles = 1 << 18;
constexpr int kScriptVariables = 40;  // slots already in use below a call's arguments

}  // namespace scicoslab_host::detail

#endif
