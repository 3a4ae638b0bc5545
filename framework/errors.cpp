/*
 * Holds the bounded text copy that adapters use for the error record, and the trace stream's
 * output operators. Each operator writes to std::cout only when the stream was built enabled.
 */
#include "framework/errors.h"

#include <cstring>
#include <iostream>

void bounded_copy(char* dst, std::size_t size, const char* src) {
  if (size == 0) return;
  std::size_t n = src ? std::strlen(src) : 0;
  // E.g. size 4 with src "hello": n = 5 is cut to 3, so "hel" is copied and dst[3] gets the NUL.
  if (n >= size) n = size - 1;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

namespace {
template <class T>
trace_stream& write_if(trace_stream& s, const T& v) {
  // When disabled nothing is printed, but the operand has already been passed in, by value for the
  // vector and matrix overloads.
  if (s.enabled) std::cout << v;
  return s;
}
}  // namespace

trace_stream& trace_stream::operator<<(int v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(double v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(const char* v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(bool v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(std::complex<double> v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(itpp::vec v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(itpp::cvec v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(itpp::ivec v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(itpp::bvec v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(itpp::mat v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(itpp::cmat v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(itpp::imat v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(itpp::bmat v) { return write_if(*this, v); }
trace_stream& trace_stream::operator<<(std::ostream& (*manip)(std::ostream&)) {
  // Lets manipulators such as std::endl reach std::cout, under the same enabled test.
  if (enabled) manip(std::cout);
  return *this;
}
