#ifndef TANDREL_HOSTS_SCICOSLAB_LIBSCILAB_H
#define TANDREL_HOSTS_SCICOSLAB_LIBSCILAB_H

// The entries of ScicosLab's host library LibScilab that the gateway uses, under their role
// names. The library exports them by ordinal only; Linux has no ordinals, so the entries are
// linked by these names and the ordinal numbers are kept in host_entry_ordinals for
// reference.
//
// Conventions of the interface: positions, counts, dimensions and indexes go by address; the
// length of a name or of a one-letter type code goes by value. Indexes name elements of the
// host's numeric stack (see host_stack_double / host_stack_int below).
//
// Platform notes (x86-64 Linux; the interface was made for 32-bit pointers):
// - the element pointer of an integer-matrix descriptor lies at byte 16 as before but takes a
//   full pointer's width (8 bytes);
// - a handle kept in a pointer variable is a double holding the address; it is read back as a
//   pointer-sized unsigned integer, since a 64-bit address does not fit in 32 bits.

#include <cstddef>
#include <cstdint>

#define TANDREL_HOST_ENTRY extern "C" __attribute__((visibility("default")))

// A gateway function: called with its script name, returns 0.
typedef int (*host_gateway_function)(char* name);

// Integer matrix as "I" describes it. Only the element pointer is read.
struct host_int_descriptor {
  unsigned char other_fields[16];
  void* elements;
};
static_assert(offsetof(host_int_descriptor, elements) == 16, "the element pointer lies at byte 16");

TANDREL_HOST_ENTRY int host_check_inputs(char* name, int* minimum, int* maximum, unsigned long name_length);
TANDREL_HOST_ENTRY int host_check_outputs(char* name, int* minimum, int* maximum, unsigned long name_length);
// "p" pointer, "i" integer scalar, "b" boolean matrix: *out is an int index. "I" integer
// matrix: out points at a host_int_descriptor.
TANDREL_HOST_ENTRY int host_get_arg(int* position, const char* type, int* rows, int* cols, void* out,
                                    unsigned long type_length);
TANDREL_HOST_ENTRY int host_get_double_arg(int* position, const char* type, int* is_complex, int* rows, int* cols,
                                           int* re_index, int* im_index, unsigned long type_length);
// Type number of the variable in an absolute stack slot.
TANDREL_HOST_ENTRY int host_arg_type(int* slot);
TANDREL_HOST_ENTRY int host_create_double(int* position, const char* type, int* is_complex, int* rows, int* cols,
                                          int* re_index, int* im_index, unsigned long type_length);
// "b" or "I"; for "I" *index_cell holds the element width in bytes on the way in.
TANDREL_HOST_ENTRY int host_create_arg(int* position, const char* type, int* rows, int* cols, int* index_cell,
                                       unsigned long type_length);
TANDREL_HOST_ENTRY int host_create_handle(int* position, const char* type, int* rows, int* cols, void* pointer,
                                          unsigned long type_length);
TANDREL_HOST_ENTRY int host_gateway_caller(char* name, host_gateway_function function);
TANDREL_HOST_ENTRY void host_print(const char* format, ...);
TANDREL_HOST_ENTRY int host_error(int number, const char* format, ...);

// Data objects. The stack has a double view and an int view of the same bytes; the three
// records are arrays of 32-bit words.
TANDREL_HOST_ENTRY double host_stack[];
TANDREL_HOST_ENTRY std::int32_t host_output_slots[];
TANDREL_HOST_ENTRY std::int32_t host_call_record[];
TANDREL_HOST_ENTRY std::int32_t host_stack_record[];

// Type numbers host_arg_type reports for what the gateway accepts.
enum : int { HOST_TYPE_DOUBLE = 1, HOST_TYPE_BOOLEAN = 4, HOST_TYPE_INTEGER = 8 };

// Byte offsets of the words the gateway reads or writes.
constexpr std::size_t HOST_CALL_FUNCTION_BYTE = 32;  // host_call_record: 1-based called function
constexpr std::size_t HOST_CALL_INPUTS_BYTE = 44;    // host_call_record: number of script inputs
constexpr std::size_t HOST_OUTPUT_SLOT_BYTE = 28676; // host_output_slots: position of output 1
constexpr std::size_t HOST_STACK_TOP_BYTE = 4;       // host_stack_record: top of the stack

inline std::int32_t& host_word(std::int32_t* object, std::size_t byte) { return object[byte / 4]; }

// Index l names the double at byte 8(l-1) and the 32-bit int at byte 4(l-1) of the stack.
inline double* host_stack_double(int index) { return host_stack + (index - 1); }
inline std::int32_t* host_stack_int(int index) { return reinterpret_cast<std::int32_t*>(host_stack) + (index - 1); }

struct host_entry_ordinal {
  const char* role;
  int ordinal;
};
inline constexpr host_entry_ordinal host_entry_ordinals[] = {
    {"host_check_inputs", 1997},   {"host_check_outputs", 1996}, {"host_get_arg", 3757},
    {"host_get_double_arg", 3755}, {"host_arg_type", 3792},      {"host_create_double", 2160},
    {"host_create_arg", 2175},     {"host_create_handle", 2177}, {"host_gateway_caller", 6367},
    {"host_print", 6488},          {"host_error", 1149},         {"host_stack", 7050},
    {"host_output_slots", 4290},   {"host_call_record", 2073},   {"host_stack_record", 7319},
};

#endif
