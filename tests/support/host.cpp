/*
 * Builds test values in the build's record layout and drives blocks through the guarded sci_if_
 * calls the way a host adapter does. A host_value owns its element buffers and keeps its
 * var_struct pointing at them. Under TANDREL_LAYOUT_SCILAB the buffers are column-major with
 * separate real and imaginary arrays; otherwise they are row-major with complex pairs interleaved.
 * Each block call clears the error flag, makes the call and reads the report. A result record then
 * goes to fetch, which copies it into fresh host buffers, deletes it and rebuilds an sci_var.
 */
#include "tests/support/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace test_host {

namespace {

// code & ~3 matches the code - code % 4 that flatten switches on; 13 and 14 both give 12.
int family(int code) { return code & ~3; }  // 4, 12, 16, 32 (and the matrix/vector bits cleared)

#if defined(TANDREL_LAYOUT_SCILAB)
// Column-major: with 2 rows and 3 columns, (1, 0) sits at 1 and (0, 1) at 2.
long position(int rows, int, int i, int j) { return i + static_cast<long>(rows) * j; }
#else
// Row-major: with 3 columns, (1, 0) sits at 3 and (0, 1) at 1.
long position(int, int cols, int i, int j) { return static_cast<long>(i) * cols + j; }
#endif

}  // namespace

// Aims the record's data pointers at this object's own buffers, picking the buffer by family the
// same way raw filled it; an empty buffer gives a null pointer. It must follow any copy or fill,
// since a record copied from another value still points into that value's vectors.
void host_value::point_record() {
  int f = family(rec_.sci_type);
#if defined(TANDREL_LAYOUT_SCILAB)
  rec_.data_re = nullptr;
  rec_.data_im = nullptr;
  if (f == 16 || f == 32) {
    rec_.data_re = ints_.empty() ? nullptr : ints_.data();
  } else {
    rec_.data_re = re_.empty() ? nullptr : re_.data();
    if (f == 12) rec_.data_im = im_.empty() ? nullptr : im_.data();
  }
#else
  // In this layout a complex value is interleaved in re_ and im_ stays unused, so every family but
  // 16 and 32 points at re_.
  if (f == 16)
    rec_.data = ints_.empty() ? nullptr : ints_.data();
  else if (f == 32)
    rec_.data = bytes_.empty() ? nullptr : bytes_.data();
  else
    rec_.data = re_.empty() ? nullptr : re_.data();
#endif
}

double host_value::element(std::size_t k) const {
  const int f = family(rec_.sci_type);
#if defined(TANDREL_LAYOUT_SCILAB)
  if (f == 16 || f == 32) return k < ints_.size() ? ints_[k] : 0.0;
#else
  if (f == 16) return k < ints_.size() ? ints_[k] : 0.0;
  if (f == 32) return k < bytes_.size() ? bytes_[k] : 0.0;
  // Element k's real part sits at 2k: element 1 of a complex value is re_[2].
  if (f == 12) k *= 2;  // re and im interleaved
#endif
  return k < re_.size() ? re_[k] : 0.0;
}

// Until point_record runs, the copied record still points at other's buffers and would dangle once
// other is gone.
host_value::host_value(const host_value& other)
    : re_(other.re_), im_(other.im_), ints_(other.ints_), bytes_(other.bytes_), rec_(other.rec_) {
  point_record();
}

// Checks neither the code against the shape nor the element count against rows x cols, so tests
// can build records a block must refuse.
host_value host_value::raw(int sci_type, int rows, int cols, std::vector<double> re, std::vector<double> im) {
  host_value h;
  h.rec_.sci_type = sci_type;
  h.rec_.rows = rows;
  h.rec_.cols = cols;
  int f = family(sci_type);
#if defined(TANDREL_LAYOUT_SCILAB)
  if (f == 16 || f == 32) {
    // Integer and boolean families keep only re, truncated to int32; im is dropped.
    for (double x : re) h.ints_.push_back(static_cast<std::int32_t>(x));
  } else {
    h.re_ = std::move(re);
    h.im_ = std::move(im);
  }
#else
  if (f == 16) {
    for (double x : re) h.ints_.push_back(static_cast<std::int32_t>(x));
  } else if (f == 32) {
    for (double x : re) h.bytes_.push_back(static_cast<unsigned char>(x));
  } else if (f == 12) {
    // Missing imaginary parts count as 0: re {1, 2} with im {3} gives re_ {1, 3, 2, 0}.
    for (std::size_t k = 0; k < re.size(); ++k) {
      h.re_.push_back(re[k]);
      h.re_.push_back(k < im.size() ? im[k] : 0.0);
    }
  } else {
    h.re_ = std::move(re);
  }
#endif
  h.point_record();
  return h;
}

namespace {

// Elements of a container in the layout's storage order, as doubles (re, im).
template <class T>
void split(const T& x, std::vector<double>& re, std::vector<double>& im) {
  re.push_back(std::real(std::complex<double>(x)));
  im.push_back(std::imag(std::complex<double>(x)));
}
inline void split(const itpp::bin& x, std::vector<double>& re, std::vector<double>& im) {
  re.push_back(x == itpp::bin(1) ? 1 : 0);
  im.push_back(0);
}

template <class T>
host_value from_vector(int code, const itpp::Vec<T>& v) {
  std::vector<double> re, im;
  for (int k = 0; k < v.size(); ++k) split(v(k), re, im);
  return host_value::raw(code, v.size(), 1, re, im);
}

template <class T>
host_value from_matrix(int code, const itpp::Mat<T>& m) {
  std::vector<double> re(static_cast<std::size_t>(m.rows()) * m.cols()), im(re.size());
  for (int i = 0; i < m.rows(); ++i)
    for (int j = 0; j < m.cols(); ++j) {
      std::vector<double> r, c;
      split(m(i, j), r, c);
      // Elements are written at layout positions rather than appended, which is why re and im are
      // sized rows x cols up front.
      long p = position(m.rows(), m.cols(), i, j);
      re[p] = r[0];
      im[p] = c[0];
    }
  return host_value::raw(code, m.rows(), m.cols(), re, im);
}

}  // namespace

// A non-matrix code (code % 4 not 2) becomes elems.size() x 1. A matrix code reads elems row by
// row at i * cols + j, so elems needs rows x cols values. Each value is stored at its layout
// position before raw applies the family's storage rules.
host_value host_value::of_elements(int sci_type, int rows, int cols, const std::vector<std::complex<double>>& elems) {
  if (sci_type % 4 != 2) {
    rows = static_cast<int>(elems.size());
    cols = 1;
  }
  std::vector<double> re(elems.size()), im(elems.size());
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const std::complex<double> z = elems[static_cast<std::size_t>(i) * cols + j];
      const long p = position(rows, cols, i, j);
      re[p] = z.real();
      im[p] = z.imag();
    }
  return raw(sci_type, rows, cols, re, im);
}

// Each of these builds through raw or a from_ helper and initializes from the result with the copy
// constructor, whose point_record aims the record at this object's buffers.
host_value::host_value(double v) : host_value(raw(VAR_DOUBLE, 1, 1, {v})) {}
host_value::host_value(int v) : host_value(raw(VAR_INT, 1, 1, {static_cast<double>(v)})) {}
host_value::host_value(bool v) : host_value(raw(VAR_BOOL, 1, 1, {v ? 1.0 : 0.0})) {}
host_value::host_value(std::complex<double> v) : host_value(raw(VAR_COMPLEX, 1, 1, {v.real()}, {v.imag()})) {}
host_value::host_value(const itpp::vec& v) : host_value(from_vector(VAR_VEC, v)) {}
host_value::host_value(const itpp::cvec& v) : host_value(from_vector(VAR_CVEC, v)) {}
host_value::host_value(const itpp::ivec& v) : host_value(from_vector(VAR_IVEC, v)) {}
host_value::host_value(const itpp::bvec& v) : host_value(from_vector(VAR_BVEC, v)) {}
host_value::host_value(const itpp::mat& v) : host_value(from_matrix(VAR_MAT, v)) {}
host_value::host_value(const itpp::cmat& v) : host_value(from_matrix(VAR_CMAT, v)) {}
host_value::host_value(const itpp::imat& v) : host_value(from_matrix(VAR_IMAT, v)) {}
host_value::host_value(const itpp::bmat& v) : host_value(from_matrix(VAR_BMAT, v)) {}

report last_report() { return {sci_error_flag, sci_error_info, sci_error_text}; }
void clear_error_flag() { set_error_flag(0); }

call_failed::call_failed(const report& r)
    : std::runtime_error("guarded call failed: flag " + std::to_string(r.flag) + ", info " + std::to_string(r.info) +
                         ", text \"" + r.text + "\""),
      rep(r) {}

// Allocates zero-filled buffers for result's type and rows x cols through raw, so complex storage
// fits the layout, then aims result at them and copies. result is deleted before the flag is
// checked, so it is released on failure too. create_var reads the host record while buffers still
// owns the data.
std::unique_ptr<SCI::sci_var> fetch(var_struct result) {
  long n = static_cast<long>(result.rows) * result.cols;
  int f = family(result.sci_type);
  std::vector<double> re(n), im(n);
  host_value buffers = host_value::raw(result.sci_type, result.rows, result.cols, re, im);
  var_struct* host = buffers.record();
#if defined(TANDREL_LAYOUT_SCILAB)
  result.data_re = host->data_re;
  result.data_im = host->data_im;
#else
  result.data = host->data;
#endif
  (void)f;
  clear_error_flag();
  sci_if_copy_var(&result);
  report r = last_report();
  sci_if_delete_var(&result);
  if (r.flag != 0) throw call_failed(r);
  return std::unique_ptr<SCI::sci_var>(create_var(host));
}

namespace {

std::complex<double> as_complex(itpp::bin b) { return b == 1 ? 1.0 : 0.0; }
template <class T>
std::complex<double> as_complex(const T& x) {
  return std::complex<double>(x);
}

}  // namespace

flat_value flatten(const SCI::sci_var& v) {
  flat_value f;
  const int code = v.get_type();
  f.shape = code % 4 == 0 ? 0 : code % 4 == 1 ? 1 : 2;
  f.rows = f.cols = 1;  // a scalar; the others set their own
  // Only the getter for the value's shape is called, so a getter for the wrong shape never runs.
  auto push = [&](auto scalar, auto vec, auto mat) {
    if (f.shape == 0) {
      f.elems.push_back(as_complex(scalar()));
    } else if (f.shape == 1) {
      const auto x = vec();
      f.rows = x.size();
      for (int i = 0; i < x.size(); ++i) f.elems.push_back(as_complex(x(i)));
    } else {
      const auto x = mat();
      f.rows = x.rows();
      f.cols = x.cols();
      for (int r = 0; r < x.rows(); ++r)
        for (int c = 0; c < x.cols(); ++c) f.elems.push_back(as_complex(x(r, c)));
    }
  };
  switch (code - code % 4) {
    case VAR_DOUBLE:
      push([&] { return v.get_double(); }, [&] { return v.get_vec(); }, [&] { return v.get_mat(); });
      break;
    case VAR_COMPLEX:
      push([&] { return v.get_complex(); }, [&] { return v.get_cvec(); }, [&] { return v.get_cmat(); });
      break;
    case VAR_INT:
      push([&] { return v.get_int(); }, [&] { return v.get_ivec(); }, [&] { return v.get_imat(); });
      break;
    case VAR_BOOL:
      push([&] { return itpp::bin(v.get_bool()); }, [&] { return v.get_bvec(); }, [&] { return v.get_bmat(); });
      break;
  }
  return f;
}

std::string capture_stdout(const std::function<void()>& fn) {
  testing::internal::CaptureStdout();
  fn();
  return testing::internal::GetCapturedStdout();
}

// Clearing first keeps a flag left by an earlier call from failing this creation; a null handle
// throws even with the flag clear.
block::block(int type) {
  clear_error_flag();
  handle_ = sci_if_create(type);
  if (sci_error_flag != 0 || !handle_) throw call_failed(last_report());
}

block::~block() {
  if (owned_) sci_if_destroy(handle_);
}

namespace {
// On failure the result record is not fetched. On success fetch copies and deletes it even when
// out is null, and fetch may itself throw call_failed.
report finish(const std::function<var_struct()>& call, std::unique_ptr<SCI::sci_var>* out) {
  clear_error_flag();
  var_struct r = call();
  report rep = last_report();
  if (rep.flag != 0) return rep;
  std::unique_ptr<SCI::sci_var> value = fetch(r);
  if (out) *out = std::move(value);
  return rep;
}
report finish_void(const std::function<void()>& call) {
  clear_error_flag();
  call();
  return last_report();
}
std::unique_ptr<SCI::sci_var> must(report r, std::unique_ptr<SCI::sci_var> v) {
  if (r.flag != 0) throw call_failed(r);
  return v;
}
}  // namespace

// v is a by-value copy, so the record it lends stays valid for the whole guarded call.
report block::try_set(int param, host_value v) {
  return finish_void([&] { sci_if_set(handle_, param, v.record()); });
}
report block::try_get(int param, std::unique_ptr<SCI::sci_var>* out) {
  return finish([&] { return sci_if_get(handle_, param); }, out);
}
report block::try_exec(int command) {
  return finish_void([&] { sci_if_exec(handle_, command); });
}
report block::try_gen(host_value ce, std::unique_ptr<SCI::sci_var>* out) {
  return finish([&] { return sci_if_gen(handle_, ce.record()); }, out);
}
report block::try_proc(host_value ce, host_value x, std::unique_ptr<SCI::sci_var>* out) {
  return finish([&] { return sci_if_proc(handle_, ce.record(), x.record()); }, out);
}

void block::set(int param, host_value v) {
  report r = try_set(param, v);
  if (r.flag != 0) throw call_failed(r);
}
std::unique_ptr<SCI::sci_var> block::get(int param) {
  std::unique_ptr<SCI::sci_var> v;
  report r = try_get(param, &v);
  return must(r, std::move(v));
}
void block::exec(int command) {
  report r = try_exec(command);
  if (r.flag != 0) throw call_failed(r);
}
std::unique_ptr<SCI::sci_var> block::gen(host_value ce) {
  std::unique_ptr<SCI::sci_var> v;
  report r = try_gen(ce, &v);
  return must(r, std::move(v));
}
std::unique_ptr<SCI::sci_var> block::proc(host_value ce, host_value x) {
  std::unique_ptr<SCI::sci_var> v;
  report r = try_proc(ce, x, &v);
  return must(r, std::move(v));
}

itpp::vec random_vec(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  itpp::vec v(n);
  for (int i = 0; i < n; ++i) v(i) = d(g);
  return v;
}

itpp::cvec random_cvec(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  itpp::cvec v(n);
  // The real part is drawn into a variable first because argument evaluation order is unspecified;
  // this fixes real-then-imaginary draws for each seed.
  for (int i = 0; i < n; ++i) {
    double re = d(g);
    v(i) = std::complex<double>(re, d(g));
  }
  return v;
}

itpp::bvec random_bits(int n, unsigned seed, double p_one) {
  std::mt19937 g(seed);
  std::bernoulli_distribution d(p_one);
  itpp::bvec v(n);
  for (int i = 0; i < n; ++i) v(i) = d(g) ? 1 : 0;
  return v;
}

// Draws max_chunks - 1 points from [0, n], adds 0 and n, and sorts. With on_purpose, 0, n and one
// existing point are repeated. For example, n 10, max_chunks 3, draws {7, 2} and inner 7 give {0,
// 0, 2, 7, 7, 10, 10}, which holds the empty chunks [0,0), [7,7) and [10,10).
std::vector<int> random_cuts(int n, unsigned seed, int max_chunks, empty_chunks empties) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> d(0, n);
  std::vector<int> cuts;
  for (int k = 0; k < max_chunks - 1; ++k) cuts.push_back(d(g));
  cuts.push_back(0);
  cuts.push_back(n);
  if (empties == empty_chunks::on_purpose) {
    // A repeated point is an empty chunk: before the stream, inside it and after it.
    const int inner = cuts[std::uniform_int_distribution<std::size_t>(0, cuts.size() - 1)(g)];
    cuts.push_back(0);
    cuts.push_back(inner);
    cuts.push_back(n);
  }
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

}  // namespace test_host
