#ifndef TANDREL_TESTS_HOSTS_SCICOSLAB_STANDIN_H
#define TANDREL_TESTS_HOSTS_SCICOSLAB_STANDIN_H

// Inside the stand-in: the variables of the running call, shared by the host entries and
// the driver.

#include <cstddef>
#include <cstdint>
#include <map>

#include "hosts/scicoslab/libscilab.h"
#include "tests/hosts/scicoslab/driver.h"

namespace scicoslab_host::detail {

// The host's own numbers and layout, written here from the interface description rather than
// taken from the gateway's header: a wrong constant there must not be matched by the host.
enum : int { kTypeDouble = 1, kTypeBoolean = 4, kTypeInteger = 8, kTypeString = 10, kTypePointer = 128 };
constexpr std::size_t kFunctionNumberByte = 32;  // host_call_record
constexpr std::size_t kInputCountByte = 44;      // host_call_record
constexpr std::size_t kOutputSlotByte = 28676;   // host_output_slots
constexpr std::size_t kStackTopByte = 4;         // host_stack_record

inline std::int32_t& word_at(std::int32_t* object, std::size_t byte) {
  return *reinterpret_cast<std::int32_t*>(reinterpret_cast<unsigned char*>(object) + byte);
}
// Stack index l: the double at byte 8(l-1), the 32-bit int at byte 4(l-1).
inline double* double_at(int index) {
  return reinterpret_cast<double*>(reinterpret_cast<unsigned char*>(host_stack) + 8 * (index - 1));
}
inline std::int32_t* int_at(int index) {
  return reinterpret_cast<std::int32_t*>(reinterpret_cast<unsigned char*>(host_stack) + 4 * (index - 1));
}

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
  int refused_read = 0;                // position whose read is refused; 0: none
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
