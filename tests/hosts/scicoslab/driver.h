#ifndef TANDREL_TESTS_HOSTS_SCICOSLAB_DRIVER_H
#define TANDREL_TESTS_HOSTS_SCICOSLAB_DRIVER_H

// The stand-in ScicosLab interpreter: it loads a gateway library, puts a script call's
// arguments on its stack, calls sci_gate_function_ the way the interpreter does and reads
// back what the call left behind.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#define SCICOSLAB_HOST_API __attribute__((visibility("default")))

namespace scicoslab_host {

// A script variable.
struct SCICOSLAB_HOST_API variable {
  enum kind_t { real, complex, boolean, integer, pointer, text };

  kind_t kind = real;
  int rows = 0;
  int cols = 0;
  std::vector<double> re, im;        // real and complex, column-major
  std::vector<std::int32_t> ints;    // boolean (0/1) and integer, column-major
  double number = 0;                 // pointer: the address as the interpreter keeps it
  std::string chars;                 // text

  static variable real_matrix(int rows, int cols, std::vector<double> re);
  static variable scalar(double v) { return real_matrix(1, 1, {v}); }
  static variable complex_matrix(int rows, int cols, std::vector<double> re, std::vector<double> im);
  static variable boolean_matrix(int rows, int cols, std::vector<std::int32_t> bits);
  static variable integer_matrix(int rows, int cols, std::vector<std::int32_t> values);
  static variable handle(double number);
  static variable string(std::string s);
};

// What one call left behind.
struct SCICOSLAB_HOST_API outcome {
  std::string refusal;          // the interpreter's own report of a refused count or read
  int errors_raised = 0;        // host_error calls made by the gateway
  int error_number = 0;         // number of the first one
  std::string error_message;    // its message
  std::string error_format;     // the format the gateway passed for it
  std::string console;          // host_print output
  std::string printed;          // standard output during the call
  int output_position = 0;      // position returned as output 1; 0: none
  std::optional<variable> output;
  std::vector<std::string> names_called;  // names host_gateway_caller received
  std::vector<int> returned;    // what each called function returned to host_gateway_caller
  int inputs_left = 0;          // input count in the call record after the call
  int entry_returned = -1;      // what sci_gate_function_ returned
};

class SCICOSLAB_HOST_API interpreter {
 public:
  // Loads the gateway library and registers the seven script names in table order.
  explicit interpreter(const char* gateway_path);

  // A script call by name: the inputs on the stack, outputs = number of output variables.
  outcome call(const std::string& script, const std::vector<variable>& inputs, int outputs = 1);
  // The same by function number, with the input count word given separately.
  outcome call_number(int number, const std::vector<variable>& inputs, int outputs, int input_count);

  // Room left on the stack for a call's outputs, in doubles; negative: unlimited.
  void set_output_room(int doubles) { output_room_ = doubles; }
  // The next call's read of the argument at this position is refused, as the host refuses
  // an argument it cannot hand over.
  void refuse_next_read(int position) { refused_read_ = position; }

 private:
  int (*gate_)() = nullptr;
  int output_room_ = -1;
  int refused_read_ = 0;
};

}  // namespace scicoslab_host

#endif
