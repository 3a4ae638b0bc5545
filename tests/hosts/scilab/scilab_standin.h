#ifndef TANDREL_TESTS_HOSTS_SCILAB_SCILAB_STANDIN_H
#define TANDREL_TESTS_HOSTS_SCILAB_SCILAB_STANDIN_H

// A stand-in for Scilab 5 as far as a gateway library sees it: the script variables of one
// call (inputs at positions 1..n, outputs above), the API entries over them, the command
// record, the generic caller, the heap allocator and the console. A driver loads a gateway
// library and calls its entry point the way the interpreter does.

#include <complex>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#define STANDIN_API __attribute__((visibility("default")))

namespace scilab_standin {

// Variable types as the interpreter numbers them.
enum : int { TYPE_DOUBLE = 1, TYPE_BOOLEAN = 4, TYPE_INTEGER = 8, TYPE_STRING = 10, TYPE_POINTER = 128 };

// The stand-in's API error numbers.
enum : int {
  API_ERR_CONTEXT = 101,      // an API call without the API context
  API_ERR_POSITION = 102,     // no input at that position, or an output not right after the inputs
  API_ERR_ADDRESS = 103,      // not the address of a variable of this call
  API_ERR_TYPE = 104,         // the variable is not of the kind asked for
  API_ERR_STACK_FULL = 105,   // the output does not fit the stack
};

// One script variable. Matrices are column-major; booleans and integers live in `ints`.
struct value {
  int type = TYPE_DOUBLE;  // first field: a variable's address points here
  int rows = 0;
  int cols = 0;
  bool complex = false;
  int int_bits = 32;
  std::vector<double> re;
  std::vector<double> im;
  std::vector<int> ints;
  void* pointer = nullptr;
  std::string text;
};

STANDIN_API value scalar(double v);
STANDIN_API value real(int rows, int cols, std::vector<double> col_major);
STANDIN_API value real_row(std::vector<double> v);
STANDIN_API value complex_scalar(std::complex<double> v);
STANDIN_API value complex(int rows, int cols, std::vector<std::complex<double>> col_major);
STANDIN_API value booleans(int rows, int cols, std::vector<int> col_major);
STANDIN_API value bool_row(std::vector<int> v);
STANDIN_API value int32(int rows, int cols, std::vector<int> col_major);
STANDIN_API value int8(int rows, int cols, std::vector<int> col_major);
STANDIN_API value pointer(void* p);
STANDIN_API value string(const std::string& text);

// What the script and its user see of one call.
struct call_result {
  int entry_returned = -1;           // what sci_gate_function_ returned
  int returned = 0;                  // the gateway function's result, as the generic caller saw it
  int error_number = 0;              // the Scilab error raised, 0 if none
  std::string error;                 // its message
  std::string console;               // everything printed on the Scilab console
  std::string out;                   // standard output of the process during the call
  std::vector<std::string> events;   // host entries called, in order
  std::optional<value> output;       // output 1, when the function assigned one
  int input_count = 0;               // the number of inputs as the call left it
  int output_position = 0;           // the position assigned to output 1, 0 if none
};

struct heap_block {
  std::size_t size;
  std::string file;
  int line;
};

// The interpreter with one gateway library linked in. Script function names are given to the
// loader in the gateway's order: the k-th name is function number k.
class STANDIN_API interpreter {
 public:
  explicit interpreter(const std::string& library_path);
  ~interpreter();
  interpreter(const interpreter&) = delete;
  interpreter& operator=(const interpreter&) = delete;

  call_result call(const std::string& name, std::vector<value> inputs, int outputs = 1);
  // The raw form: the command record's number and the input count as the interpreter sets them.
  call_result call_number(int function_number, std::vector<value> inputs, int input_count, int outputs);

  // Looks a symbol up in the gateway library (null when it does not export it).
  void* symbol(const char* name) const;

 private:
  void* library_;
  int (*entry_)();
};

// The next call of the named API entry fails with the given number.
STANDIN_API void fail_next(const std::string& entry, int error_number);
// Limits the number of elements the outputs of one call may take (doubles count once, complex twice).
STANDIN_API void set_stack_capacity(std::size_t elements);
// What MyHeapAlloc was asked for, and a way to start again without an API context.
STANDIN_API std::vector<heap_block> heap_allocations();
STANDIN_API void drop_api_context();

}  // namespace scilab_standin

#endif
