#ifndef TANDREL_FRAMEWORK_ERRORS_H
#define TANDREL_FRAMEWORK_ERRORS_H

#include <complex>
#include <cstddef>
#include <iosfwd>
#include <stdexcept>

#include <itpp/itbase.h>

// Thrown by the framework and the block wrappers. Messages are string literals: get_msg gives
// back the very pointer the exception was made with (what() reads the base's own copy).
class sci_exception : public std::runtime_error {
 public:
  explicit sci_exception(const char* msg, int info = 0) : std::runtime_error(msg), info(info), msg(msg) {}
  sci_exception(const sci_exception&) = default;
  int get_info() const { return info; }
  const char* get_msg() const { return msg; }

  int info;
  const char* msg;
};

// Thrown by the block models. Unrelated to sci_exception but for the common base, so a
// handler for one never sees the other.
class sim_exception : public std::runtime_error {
 public:
  explicit sim_exception(const char* msg, int info = 0) : std::runtime_error(msg), info(info), msg(msg) {}
  sim_exception(const sim_exception&) = default;
  int get_info() const { return info; }
  const char* get_msg() const { return msg; }

  int info;
  const char* msg;
};

// What a failed IT++ check raises instead of aborting the host (see itpp_errors.cpp).
class itpp_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises a failure the way a failed IT++ check does: through it_error_f, as an itpp_error
// (the text names itpp_errors.cpp and a line there, not the caller). Used where Debian's IT++
// has its own checks compiled out and would otherwise read or write out of bounds.
[[noreturn]] void raise_itpp_error(const char* msg);

// The error record. Storage and setters belong to each host adapter; the core only calls
// the setters.
constexpr std::size_t SCI_ERROR_TEXT_SIZE = 1024;
extern int sci_error_flag;
extern int sci_error_info;
extern char sci_error_text[SCI_ERROR_TEXT_SIZE];
void set_error_text(const char* text);
void set_error_flag(int code);
void set_error_info(int info);

// Copies at most size - 1 characters and, for any size above 0, ends the copy with a NUL (the
// safe form of strcpy_s on this platform; a size of 0 writes nothing). A null src copies as an
// empty text. Adapters use it in set_error_text.
void bounded_copy(char* dst, std::size_t size, const char* src);

// Diagnostic trace stream. Every use builds it switched off; operands are still evaluated.
class trace_stream {
 public:
  explicit trace_stream(int on) : enabled(on != 0) {}

  trace_stream& operator<<(int v);
  trace_stream& operator<<(double v);
  trace_stream& operator<<(const char* v);
  trace_stream& operator<<(bool v);
  trace_stream& operator<<(std::complex<double> v);
  trace_stream& operator<<(itpp::vec v);
  trace_stream& operator<<(itpp::cvec v);
  trace_stream& operator<<(itpp::ivec v);
  trace_stream& operator<<(itpp::bvec v);
  trace_stream& operator<<(itpp::mat v);
  trace_stream& operator<<(itpp::cmat v);
  trace_stream& operator<<(itpp::imat v);
  trace_stream& operator<<(itpp::bmat v);
  trace_stream& operator<<(std::ostream& (*manip)(std::ostream&));

  bool enabled;
};

#endif
