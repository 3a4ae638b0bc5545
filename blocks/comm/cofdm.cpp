#include "blocks/comm/cofdm.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/wrapper_support.h"

namespace SIM {

namespace {

using cplx = std::complex<double>;

// Square roots of the two sizes taken separately, then the quotient: the scales are
// specified to the last digit in this form.
double root_ratio(long long num, long long den) {
  return std::sqrt(static_cast<double>(num)) / std::sqrt(static_cast<double>(den));
}

// NFFT and CP are host-given, so their sum is formed wide: it may pass the int range.
long long row_length(int nfft, int cp) { return static_cast<long long>(nfft) + cp; }

// IT++'s OFDM takes an odd NFFT but transforms only NFFT-1 carriers and never writes the last
// sample of a symbol, so an odd size is refused like any pair IT++ cannot use.
ofdm_pair apply_parameters(itpp::OFDM& ofdm, int nfft, int cp, const char* refusal, int info) {
  if (nfft % 2 != 0) throw sim_exception(refusal, info);
  try {
    ofdm.set_parameters(nfft, cp, 1);
  } catch (...) {
    throw sim_exception(refusal, info);
  }
  return {nfft, cp, ofdm_norm(nfft, cp)};
}

// Symbols in a stored vector of len values, each of `unit` values: IT++ refuses a length
// that is no whole number of them, and the result of k * `width` values must fit an int.
int whole_symbols(int len, int unit, long long width, const char* failure) {
  if (len % unit != 0) throw sim_exception(failure, 0);
  const int k = len / unit;
  if (k * width > std::numeric_limits<int>::max()) throw sim_exception(failure, 0);
  return k;
}

// The transform for n points, or the block's transform failure.
void ready_transform(dft& t, int n, const char* failure) {
  try {
    t.prepare(n);
  } catch (...) {
    throw sim_exception(failure, 0);
  }
}

using in_rows = SCI::cplx_rows;
using out_rows = SCI::matrix_rows<cplx>;

// Rows whose values are not one run (IT++'s column-major matrices) pass through tiles: a tile
// read or written column by column touches each cache line once instead of once per row.
constexpr int tile_rows = 16;

// A tile row of width cols is cols + 1 long: with a power-of-two width the rows would
// otherwise share cache sets and evict each other.
long long tile_stride(int cols) { return static_cast<long long>(cols) + 1; }

// Rows i0 .. i0+n-1 of x into tile, row after row.
void gather_tile(const in_rows& x, int i0, int n, cplx* tile) {
  const long long ld = tile_stride(x.cols);
  const cplx* src = x.row(i0);
  for (long long j = 0; j < x.cols; ++j)
    for (int r = 0; r < n; ++r) tile[r * ld + j] = src[j * x.col_step + r * x.row_step];
}

// The n rows of tile into rows i0 .. i0+n-1 of y.
void scatter_tile(const cplx* tile, int i0, int n, const out_rows& y) {
  const long long ld = tile_stride(y.cols);
  cplx* dst = y.row(i0);
  for (long long j = 0; j < y.cols; ++j)
    for (int r = 0; r < n; ++r) dst[j * y.col_step + r * y.row_step] = tile[r * ld + j];
}

// v := the len values at p, resized only when its length differs.
void store(itpp::cvec& v, const cplx* p, int len) {
  if (v.size() != len) v.set_size(len);
  std::copy(p, p + len, v._data());
}

// The held output at p as a row of cols values; a length other than the row's is IT++'s size
// error.
void hold(const itpp::cvec& v, cplx* p, int cols) {
  if (v.size() != cols) raise_itpp_error("Mat<>::set_row(): Wrong size of input vector");
  std::copy(v._data(), v._data() + cols, p);
}

// The hold rule over groups of rows: where ce(i) is 1, stored := row i of x and the transform
// recomputes held; every row of y is held after that. Rows that are one run are read and
// written where they lie, others through tiles.
//
// When the rows are exactly one symbol of the pair in use (`direct`), enabled rows go through
// kernel(in_row, out_row) straight to the output, and stored and held take the last enabled row
// of each group: the same values as row by row, without two copies a row. ready() runs once, at
// the first enabled row, after that row is stored (a failure there leaves the state a row-by-row
// run would). Otherwise each enabled row runs transform_stored() on the stored row.
template <class Ready, class Kernel, class Stored>
void run_rows(const itpp::bvec& ce, const in_rows& x, const out_rows& y, itpp::cvec& stored, itpp::cvec& held,
              bool direct, Ready&& ready, Kernel&& kernel, Stored&& transform_stored) {
  const int rows = ce.size(), in_cols = x.cols, out_cols = y.cols;
  if (rows == 0) return;
  const bool tiled_in = !x.rows_are_runs(), tiled_out = !y.rows_are_runs();
  const long long in_ld = tile_stride(in_cols), out_ld = tile_stride(out_cols);
  // Tiles no taller than the chunk: a short chunk of long rows must not need sixteen rows' room.
  const int group = tiled_in || tiled_out ? std::min(tile_rows, rows) : rows;
  std::vector<cplx> in(tiled_in ? static_cast<size_t>(group * in_ld) : 0);
  std::vector<cplx> out(tiled_out ? static_cast<size_t>(group * out_ld) : 0);
  bool readied = false;
  for (int i0 = 0; i0 < rows; i0 += group) {
    const int n = std::min(group, rows - i0);
    if (tiled_in) gather_tile(x, i0, n, in.data());
    auto in_row = [&](int r) { return tiled_in ? in.data() + r * in_ld : x.row(i0 + r); };
    auto out_row = [&](int r) { return tiled_out ? out.data() + r * out_ld : y.row(i0 + r); };
    int last = -1;  // the group's last enabled row, direct path
    for (int r = 0; r < n; ++r) {
      if (ce(i0 + r) == itpp::bin(1)) {
        if (direct) {
          if (!readied) {
            store(stored, in_row(r), in_cols);
            ready();
            readied = true;
          }
          kernel(in_row(r), out_row(r));
          last = r;
          continue;
        }
        store(stored, in_row(r), in_cols);
        transform_stored();
      } else if (last >= 0) {
        std::copy(out_row(last), out_row(last) + out_cols, out_row(r));
        continue;
      }
      hold(held, out_row(r), out_cols);
    }
    if (last >= 0) {
      store(stored, in_row(last), in_cols);
      store(held, out_row(last), out_cols);
    }
    if (tiled_out) scatter_tile(out.data(), i0, n, y);
  }
}

}  // namespace

// ---- modulator

cofdm_mod::cofdm_mod() : NFFT(256), CP(16) {
  in_use = apply_parameters(*this, NFFT, CP, "cofdm_mod::cofdm_mod - bad size", NFFT);
  scale = root_ratio(row_length(NFFT, CP), NFFT);
  carriers = itpp::zeros_c(NFFT);
  symbol = itpp::zeros_c(NFFT + CP);
}

// The field keeps the new size even when IT++ refuses it; scale and IT++ stay as they were.
void cofdm_mod::update_parameters(int nfft, int cp, const char* refusal, int info) {
  in_use = apply_parameters(*this, nfft, cp, refusal, info);
  scale = root_ratio(row_length(NFFT, CP), NFFT);
}

void cofdm_mod::set_NFFT(int n) {
  NFFT = n;
  update_parameters(NFFT, CP, "cofdm_mod::set_NFFT - bad size", n);
}

void cofdm_mod::set_CP(int n) {
  CP = n;
  update_parameters(NFFT, CP, "cofdm_mod::set_CP - bad size", n);
}

void cofdm_mod::set_carriers(const itpp::cvec& c) {
  if (c.size() != NFFT) throw sim_exception("cofdm_mod::set_carriers - x.lenght()<> NFFT =", NFFT);
  carriers = c;
}

// symbol := scale x the OFDM symbols of the stored carriers, one per NFFT of them (a stored
// input of another length than NFFT is still transformed as IT++ would). A failure leaves
// the symbol as it was.
void cofdm_mod::modulate_stored() {
  static const char* const failure = "cofdm_mod::get_symbol - modulataion error";
  const int n = in_use.nfft, cp = in_use.cp;
  const int k = whole_symbols(carriers.size(), n, row_length(n, cp), failure);
  if (k > 0) ready_transform(transform, n, failure);
  try {
    const int len = k * (n + cp);
    if (symbol.size() != len) symbol.set_size(len);
  } catch (...) {
    throw sim_exception(failure, 0);
  }
  for (int s = 0; s < k; ++s)
    modulate_symbol(transform, carriers._data() + static_cast<long long>(s) * n, n, cp, in_use.norm, scale,
                    symbol._data() + static_cast<long long>(s) * (n + cp));
}

itpp::cvec cofdm_mod::get_symbol() {
  modulate_stored();
  return symbol;
}

int cofdm_mod::result_width(const itpp::bvec& ce, int rows, int cols) const {
  if (rows != ce.size()) throw sim_exception("cofdm_mod::process - ce.size <> x.rows", rows);
  if (wrong_width(rows, cols, NFFT)) throw sim_exception("cofdm_mod::process - x.cols <> NFFT ", cols);
  return checked_width(ce.size(), row_length(NFFT, CP), "cofdm_mod::process - ce.size * (NFFT+CP) too large");
}

void cofdm_mod::process(const itpp::bvec& ce, const SCI::cplx_rows& x, const SCI::matrix_rows<cplx>& y) {
  const int n = in_use.nfft, cp = in_use.cp;
  const bool direct = NFFT == n && CP == cp;
  run_rows(
      ce, x, y, carriers, symbol, direct, [&] { ready_transform(transform, n, "cofdm_mod::get_symbol - modulataion error"); },
      [&](const cplx* c, cplx* s) { modulate_symbol(transform, c, n, cp, in_use.norm, scale, s); },
      [this] { modulate_stored(); });
}

itpp::cmat cofdm_mod::process(const itpp::bvec& ce, const itpp::cmat& x) {
  itpp::cmat y;
  SCI::size_for_overwrite(y, ce.size(), result_width(ce, x.rows(), x.cols()));
  process(ce, SCI::columns_of(x), SCI::columns_of(y));
  return y;
}

// ---- demodulator

cofdm_dem::cofdm_dem() : NFFT(256), CP(16) {
  in_use = apply_parameters(*this, NFFT, CP, "cofdm_dem::cofdm_dem - bad size", NFFT);
  scale = root_ratio(NFFT, row_length(NFFT, CP));
  symbol = itpp::zeros_c(NFFT + CP);
  carriers = itpp::zeros_c(NFFT);
}

void cofdm_dem::update_parameters(int nfft, int cp, const char* refusal, int info) {
  in_use = apply_parameters(*this, nfft, cp, refusal, info);
  scale = root_ratio(NFFT, row_length(NFFT, CP));
}

void cofdm_dem::set_N(int n) {
  NFFT = n;
  update_parameters(NFFT, CP, "cofdm_dem::set_N - bad size", n);
}

void cofdm_dem::set_CP(int n) {
  CP = n;
  update_parameters(NFFT, CP, "cofdm_dem::set_CP - bad size", n);
}

void cofdm_dem::set_symbol(const itpp::cvec& s) {
  const long long n = row_length(NFFT, CP);
  // The info is an int: a length past its range is given as 32-bit arithmetic would.
  if (s.size() != n) throw sim_exception("cofdm_dem::set_symbol -x.lenght<>(NFFT+CP)=", static_cast<int>(n));
  symbol = s;
}

// carriers := scale x the carrier values of the stored symbols, NFFT per NFFT+CP samples. A
// failure leaves the carriers as they were.
void cofdm_dem::demodulate_stored() {
  static const char* const failure = "cofdm_dem::get_carriers - demodulation error";
  const int n = in_use.nfft, cp = in_use.cp;
  const long long unit = row_length(n, cp);
  // A symbol longer than any vector: only an empty input is a whole number of them.
  if (unit > std::numeric_limits<int>::max() && symbol.size() > 0) throw sim_exception(failure, 0);
  const int k = symbol.size() ? whole_symbols(symbol.size(), static_cast<int>(unit), n, failure) : 0;
  if (k > 0) ready_transform(transform, n, failure);
  try {
    if (carriers.size() != k * n) carriers.set_size(k * n);
  } catch (...) {
    throw sim_exception(failure, 0);
  }
  for (int s = 0; s < k; ++s)
    demodulate_symbol(transform, symbol._data() + s * unit, n, cp, in_use.norm, scale,
                      carriers._data() + static_cast<long long>(s) * n);
}

itpp::cvec cofdm_dem::get_carriers() {
  demodulate_stored();
  return carriers;
}

int cofdm_dem::result_width(const itpp::bvec& ce, int rows, int cols) const {
  if (rows != ce.size()) throw sim_exception("cofdm_dem::process - ce.size <> x.rows", rows);
  if (wrong_width(rows, cols, row_length(NFFT, CP))) throw sim_exception("cofdm_dem::process - x.cols <> NFFT+CP ", cols);
  return checked_width(ce.size(), NFFT, "cofdm_dem::process - ce.size * NFFT too large");
}

void cofdm_dem::process(const itpp::bvec& ce, const SCI::cplx_rows& x, const SCI::matrix_rows<cplx>& y) {
  const int n = in_use.nfft, cp = in_use.cp;
  const bool direct = NFFT == n && CP == cp;
  run_rows(
      ce, x, y, symbol, carriers, direct, [&] { ready_transform(transform, n, "cofdm_dem::get_carriers - demodulation error"); },
      [&](const cplx* s, cplx* c) { demodulate_symbol(transform, s, n, cp, in_use.norm, scale, c); },
      [this] { demodulate_stored(); });
}

itpp::cmat cofdm_dem::process(const itpp::bvec& ce, const itpp::cmat& x) {
  itpp::cmat y;
  SCI::size_for_overwrite(y, ce.size(), result_width(ce, x.rows(), x.cols()));
  process(ce, SCI::columns_of(x), SCI::columns_of(y));
  return y;
}

}  // namespace SIM
