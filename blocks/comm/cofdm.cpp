#include "blocks/comm/cofdm.h"

#include <cmath>

#include "framework/wrapper_support.h"

namespace SIM {

namespace {

// Square roots of the two sizes taken separately, then the quotient: the scales are
// specified to the last digit in this form.
double root_ratio(long long num, long long den) {
  return std::sqrt(static_cast<double>(num)) / std::sqrt(static_cast<double>(den));
}

// NFFT and CP are host-given, so their sum is formed wide: it may pass the int range.
long long row_length(int nfft, int cp) { return static_cast<long long>(nfft) + cp; }

// IT++'s OFDM takes an odd NFFT but transforms only NFFT-1 carriers and never writes the last
// sample of a symbol, so an odd size is refused like any pair IT++ cannot use.
void apply_parameters(itpp::OFDM& ofdm, int nfft, int cp, const char* refusal, int info) {
  if (nfft % 2 != 0) throw sim_exception(refusal, info);
  try {
    ofdm.set_parameters(nfft, cp, 1);
  } catch (...) {
    throw sim_exception(refusal, info);
  }
}

}  // namespace

// ---- modulator

cofdm_mod::cofdm_mod() : NFFT(256), CP(16) {
  set_parameters(NFFT, CP, 1);
  scale = root_ratio(row_length(NFFT, CP), NFFT);
  carriers = itpp::zeros_c(NFFT);
  symbol = itpp::zeros_c(NFFT + CP);
}

// The field keeps the new size even when IT++ refuses it; scale and IT++ stay as they were.
void cofdm_mod::update_parameters(int nfft, int cp, const char* refusal, int info) {
  apply_parameters(*this, nfft, cp, refusal, info);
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

itpp::cvec cofdm_mod::get_symbol() {
  try {
    symbol = scale * modulate(carriers);
  } catch (...) {
    throw sim_exception("cofdm_mod::get_symbol - modulataion error", 0);
  }
  return symbol;
}

itpp::cmat cofdm_mod::process(const itpp::bvec& ce, const itpp::cmat& x) {
  if (x.rows() != ce.size()) throw sim_exception("cofdm_mod::process - ce.size <> x.rows", x.rows());
  if (wrong_width(x.rows(), x.cols(), NFFT)) throw sim_exception("cofdm_mod::process - x.cols <> NFFT ", x.cols());
  itpp::cmat y = new_rows<std::complex<double>>(ce.size(), row_length(NFFT, CP),
                                                "cofdm_mod::process - ce.size * (NFFT+CP) too large");
  for (int i = 0; i < ce.size(); ++i) {
    if (ce(i) == itpp::bin(1)) {
      carriers = x.get_row(i);
      get_symbol();
    }
    SCI::set_output_row(y, i, symbol);
  }
  return y;
}

// ---- demodulator

cofdm_dem::cofdm_dem() : NFFT(256), CP(16) {
  set_parameters(NFFT, CP, 1);
  scale = root_ratio(NFFT, row_length(NFFT, CP));
  symbol = itpp::zeros_c(NFFT + CP);
  carriers = itpp::zeros_c(NFFT);
}

void cofdm_dem::update_parameters(int nfft, int cp, const char* refusal, int info) {
  apply_parameters(*this, nfft, cp, refusal, info);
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

itpp::cvec cofdm_dem::get_carriers() {
  try {
    carriers = scale * demodulate(symbol);
  } catch (...) {
    throw sim_exception("cofdm_dem::get_carriers - demodulation error", 0);
  }
  return carriers;
}

itpp::cmat cofdm_dem::process(const itpp::bvec& ce, const itpp::cmat& x) {
  if (x.rows() != ce.size()) throw sim_exception("cofdm_dem::process - ce.size <> x.rows", x.rows());
  if (wrong_width(x.rows(), x.cols(), row_length(NFFT, CP)))
    throw sim_exception("cofdm_dem::process - x.cols <> NFFT+CP ", x.cols());
  itpp::cmat y = new_rows<std::complex<double>>(ce.size(), NFFT, "cofdm_dem::process - ce.size * NFFT too large");
  for (int i = 0; i < ce.size(); ++i) {
    if (ce(i) == itpp::bin(1)) {
      symbol = x.get_row(i);
      get_carriers();
    }
    SCI::set_output_row(y, i, carriers);
  }
  return y;
}

}  // namespace SIM
