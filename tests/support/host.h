#ifndef TANDREL_TESTS_SUPPORT_HOST_H
#define TANDREL_TESTS_SUPPORT_HOST_H

// A small test host: it drives blocks through the guarded layer with records, the way the
// host adapters do, and turns results back into values.

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/guarded.h"

namespace test_host {

// A host value: buffers in the build's record layout and a record pointing at them.
class host_value {
 public:
  host_value(double v);
  host_value(int v);
  host_value(bool v);
  host_value(std::complex<double> v);
  host_value(const itpp::vec& v);
  host_value(const itpp::cvec& v);
  host_value(const itpp::ivec& v);
  host_value(const itpp::bvec& v);
  host_value(const itpp::mat& v);
  host_value(const itpp::cmat& v);
  host_value(const itpp::imat& v);
  host_value(const itpp::bmat& v);
  // Raw elements with any code and shape, to build records the blocks must refuse.
  static host_value raw(int sci_type, int rows, int cols, std::vector<double> re, std::vector<double> im = {});
  // Elements given row by row as a value of sci_type (an integer or boolean takes the real
  // part, an integer truncated): rows x cols for a matrix code, else one row per element.
  static host_value of_elements(int sci_type, int rows, int cols, const std::vector<std::complex<double>>& elems);

  host_value(const host_value& other);
  host_value& operator=(const host_value&) = delete;

  var_struct* record() { return &rec_; }
  // Element k in storage order as the host gave it (a complex one's real part); 0 past the
  // elements the record holds.
  double element(std::size_t k) const;

 private:
  host_value() = default;
  void point_record();

  std::vector<double> re_, im_;
  std::vector<std::int32_t> ints_;
  std::vector<unsigned char> bytes_;  // Python layout only
  var_struct rec_{};
};

// A value's elements row by row as complex numbers (a boolean as 0 or 1): shape 0 scalar,
// 1 vector (rows x 1), 2 matrix.
struct flat_value {
  int shape = 0;
  int rows = 0, cols = 0;
  std::vector<std::complex<double>> elems;
};
flat_value flatten(const SCI::sci_var& v);

// The error record after a call.
struct report {
  int flag;
  int info;
  std::string text;
};
report last_report();
void clear_error_flag();

// A guarded call failed where the test expected success.
class call_failed : public std::runtime_error {
 public:
  explicit call_failed(const report& r);
  report rep;
};

// Copies a successful result record into host buffers, rebuilds the value from them and
// deletes the result: what a host adapter does, checked end to end.
std::unique_ptr<SCI::sci_var> fetch(var_struct result);

// Runs fn with standard output captured and returns what it printed.
std::string capture_stdout(const std::function<void()>& fn);

// One block, created through the guarded layer and destroyed with the object. The plain
// operations throw call_failed when the guarded call reports a failure; the try_ forms
// return the report (flag 0 on success) and keep the result, if any, in *out.
class block {
 public:
  explicit block(int type);
  // Drives a block created elsewhere and leaves it alive.
  enum adopt_t { adopt };
  block(adopt_t, void* handle) : handle_(handle), owned_(false) {}
  ~block();
  block(const block&) = delete;
  block& operator=(const block&) = delete;

  void* handle() const { return handle_; }

  void set(int param, host_value v);
  std::unique_ptr<SCI::sci_var> get(int param);
  void exec(int command);
  std::unique_ptr<SCI::sci_var> gen(host_value ce);
  std::unique_ptr<SCI::sci_var> proc(host_value ce, host_value x);

  report try_set(int param, host_value v);
  report try_get(int param, std::unique_ptr<SCI::sci_var>* out = nullptr);
  report try_exec(int command);
  report try_gen(host_value ce, std::unique_ptr<SCI::sci_var>* out = nullptr);
  report try_proc(host_value ce, host_value x, std::unique_ptr<SCI::sci_var>* out = nullptr);

 private:
  void* handle_;
  bool owned_ = true;
};

// Random test data with a fixed seed per call site.
itpp::vec random_vec(int n, unsigned seed);
itpp::cvec random_cvec(int n, unsigned seed);
itpp::bvec random_bits(int n, unsigned seed, double p_one = 0.5);
// Random cut points splitting [0, n) into chunks: consecutive points bound one chunk.
// A host sends an empty chunk sooner or later, so by default the cuts hold empty chunks on
// purpose: one first, one last and one in between. by_chance leaves them to the draw (rare),
// for blocks that still refuse an empty chunk.
enum class empty_chunks { on_purpose, by_chance };
std::vector<int> random_cuts(int n, unsigned seed, int max_chunks = 6,
                             empty_chunks empties = empty_chunks::on_purpose);

}  // namespace test_host

#endif
