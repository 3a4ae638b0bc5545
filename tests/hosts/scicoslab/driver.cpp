/*
 * Runs the ScicosLab gateway the way the interpreter would. call maps a script name to its
 * function number. call_number then resets the shared session, places the inputs in consecutive
 * slots above base, and writes the stack top, function number and input count into the host
 * records. It runs the gateway entry point loaded with dlopen while capturing standard output, and
 * pulls the slot the gateway names as its output. The refused-read setting is consumed by the next
 * call alone.
 */
#include "tests/hosts/scicoslab/driver.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "hosts/scicoslab/libscilab.h"
#include "tests/hosts/scicoslab/standin.h"

namespace scicoslab_host {

// re is taken as given: column-major with rows*cols elements, which is not checked here.
variable variable::real_matrix(int rows, int cols, std::vector<double> re) {
  variable v;
  v.kind = real;
  v.rows = rows;
  v.cols = cols;
  v.re = std::move(re);
  return v;
}

// Builds on the real form, then adds the imaginary parts and changes the kind.
variable variable::complex_matrix(int rows, int cols, std::vector<double> re, std::vector<double> im) {
  variable v = real_matrix(rows, cols, std::move(re));
  v.kind = complex;
  v.im = std::move(im);
  return v;
}

variable variable::boolean_matrix(int rows, int cols, std::vector<std::int32_t> bits) {
  variable v;
  v.kind = boolean;
  v.rows = rows;
  v.cols = cols;
  v.ints = std::move(bits);
  return v;
}

// Integers reuse the boolean builder because both kinds keep their elements in ints.
variable variable::integer_matrix(int rows, int cols, std::vector<std::int32_t> values) {
  variable v = boolean_matrix(rows, cols, std::move(values));
  v.kind = integer;
  return v;
}

// A handle travels as a single double in number.
variable variable::handle(double number) {
  variable v;
  v.kind = pointer;
  v.rows = v.cols = 1;
  v.number = number;
  return v;
}

variable variable::string(std::string s) {
  variable v;
  v.kind = text;
  v.rows = v.cols = 1;
  v.chars = std::move(s);
  return v;
}

namespace {

// The position in this list gives the gateway function number, as index + 1.
const char* const kScriptNames[] = {"sci_create", "sci_set",  "sci_get",    "sci_exec",
                                    "sci_gen",    "sci_proc", "sci_destroy"};

// Puts a script variable on the stack at an absolute slot.
void push(const variable& v, int slot) {
  detail::slot_variable s;
  s.kind = v.kind;
  s.rows = v.rows;
  s.cols = v.cols;
  std::size_t n = static_cast<std::size_t>(v.rows) * v.cols;
  switch (v.kind) {
    case variable::real:
    case variable::complex:
      s.re_index = detail::allocate_doubles(static_cast<int>(v.kind == variable::complex ? 2 * n : n));
      for (std::size_t k = 0; k < n; ++k) *detail::double_at(s.re_index + static_cast<int>(k)) = v.re.at(k);
      if (v.kind == variable::complex) {
        s.im_index = s.re_index + static_cast<int>(n);
        for (std::size_t k = 0; k < n; ++k) *detail::double_at(s.im_index + static_cast<int>(k)) = v.im.at(k);
      }
      break;
    case variable::boolean:
    case variable::integer:
      s.int_index = detail::allocate_ints(static_cast<int>(n));
      for (std::size_t k = 0; k < n; ++k) detail::int_at(s.int_index)[k] = v.ints.at(k);
      break;
    case variable::pointer:
      s.re_index = detail::allocate_doubles(1);
      *detail::double_at(s.re_index) = v.number;
      break;
    case variable::text:
      s.chars = v.chars;
      break;
  }
  // Replaces any variable already held in that slot.
  detail::current().slots[slot] = s;
}

// Reads a variable back off the stack.
variable pull(const detail::slot_variable& s) {
  variable v;
  v.kind = s.kind;
  v.rows = s.rows;
  v.cols = s.cols;
  int n = s.rows * s.cols;
  switch (s.kind) {
    case variable::real:
    case variable::complex:
      v.re.assign(detail::double_at(s.re_index), detail::double_at(s.re_index) + n);
      if (s.kind == variable::complex) v.im.assign(detail::double_at(s.im_index), detail::double_at(s.im_index) + n);
      break;
    case variable::boolean:
    case variable::integer:
      v.ints.assign(detail::int_at(s.int_index), detail::int_at(s.int_index) + n);
      break;
    case variable::pointer:
      v.number = *detail::double_at(s.re_index);
      break;
    case variable::text:
      v.chars = s.chars;
      break;
  }
  return v;
}

// Runs fn with standard output going to a temporary file, and returns what was written.
template <class Fn>
std::string capture_stdout(Fn&& fn) {
  // Flushing first keeps earlier output out of the capture.
  std::fflush(stdout);
  std::cout.flush();
  std::FILE* tmp = std::tmpfile();
  if (!tmp) throw std::runtime_error("no temporary file");
  // Saves descriptor 1, then points it at the temporary file; the saved copy puts it back once fn
  // returns.
  int saved = dup(1);
  dup2(fileno(tmp), 1);
  fn();
  std::cout.flush();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string text;
  // The file position sits at the end after writing, so it is rewound before reading.
  std::rewind(tmp);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, tmp)) > 0) text.append(buffer, got);
  std::fclose(tmp);
  return text;
}

}  // namespace

interpreter::interpreter(const char* gateway_path) {
  // RTLD_NOW makes unresolved gateway symbols fail here, not during the first call.
  void* library = dlopen(gateway_path, RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error(std::string("cannot load the gateway: ") + dlerror());
  gate_ = reinterpret_cast<int (*)()>(dlsym(library, "sci_gate_function_"));
  if (!gate_) throw std::runtime_error("the gateway has no sci_gate_function_");
}

outcome interpreter::call(const std::string& script, const std::vector<variable>& inputs, int outputs) {
  // For example, "sci_proc" is at index 5 and so becomes function 6; the input count is the number
  // of inputs passed.
  for (int k = 0; k < 7; ++k)
    if (script == kScriptNames[k]) return call_number(k + 1, inputs, outputs, static_cast<int>(inputs.size()));
  throw std::invalid_argument("not a gateway function: " + script);
}

outcome interpreter::call_number(int number, const std::vector<variable>& inputs, int outputs, int input_count) {
  outcome out;
  detail::session& s = detail::current();
  // A fresh session means no slot or limit from an earlier call remains.
  s = detail::session{};
  s.out = &out;
  s.base = detail::kScriptVariables;
  s.outputs = outputs;
  s.next_free = 17;  // the elements of the script's other variables lie below
  int slot = s.base;
  // Inputs go to base+1, base+2 and so on; slot ends at the last input's slot, or at base when
  // there are none, and becomes the stack top.
  for (const variable& v : inputs) push(v, ++slot);
  // A negative output_room_ sets no limit.
  if (output_room_ >= 0) s.limit = s.next_free + output_room_;
  s.refused_read = refused_read_;
  // Reset here, so the refused read applies to this call only.
  refused_read_ = 0;

  detail::word_at(host_stack_record, detail::kStackTopByte) = slot;
  detail::word_at(host_call_record, detail::kFunctionNumberByte) = number;
  detail::word_at(host_call_record, detail::kInputCountByte) = input_count;
  // Cleared first, so a gateway that names no output leaves 0 and nothing is pulled.
  detail::word_at(host_output_slots, detail::kOutputSlotByte) = 0;

  out.printed = capture_stdout([&] { out.entry_returned = gate_(); });

  out.inputs_left = detail::word_at(host_call_record, detail::kInputCountByte);
  out.output_position = detail::word_at(host_output_slots, detail::kOutputSlotByte);
  // The position counts from base; if no variable is held in that slot, output stays empty.
  if (out.output_position != 0) {
    auto it = s.slots.find(s.base + out.output_position);
    if (it != s.slots.end()) out.output = pull(it->second);
  }
  // out is local and is returned by value, so the session must not keep pointing at it.
  s.out = nullptr;
  return out;
}

}  // namespace scicoslab_host
