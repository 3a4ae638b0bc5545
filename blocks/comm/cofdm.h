#ifndef TANDREL_BLOCKS_COMM_COFDM_H
#define TANDREL_BLOCKS_COMM_COFDM_H

// OFDM modulator and demodulator: IT++'s transform and cyclic prefix, one OFDM symbol per
// row, with a scale that makes the pair an identity for equal NFFT and CP. IT++ decides which
// sizes are accepted; the transform itself runs on a plan kept per size.

#include <itpp/itcomm.h>

#include "blocks/comm/cofdm_fft.h"
#include "blocks/comm/cofdm_support.h"
#include "framework/values.h"

namespace SIM {

// The (NFFT, CP) pair IT++ last accepted: the fields keep a refused value, the transform
// keeps working with this one.
struct ofdm_pair {
  int nfft;
  int cp;
  double norm;
};

class cofdm_mod : public itpp::OFDM {
 public:
  cofdm_mod();

  void set_NFFT(int n);
  void set_CP(int n);
  void set_scale(double s) { scale = s; }
  void set_carriers(const itpp::cvec& c);
  void set_output(const itpp::cvec& s) { symbol = s; }
  int get_NFFT() const { return NFFT; }
  int get_CP() const { return CP; }
  double get_scale() const { return scale; }
  itpp::cvec get_carriers() const { return carriers; }
  const itpp::cvec& get_output() const { return symbol; }
  itpp::cvec get_symbol();
  itpp::cmat process(const itpp::bvec& ce, const itpp::cmat& x);
  // The checks of process for a chunk of rows x cols values: the width of a result row.
  int result_width(const itpp::bvec& ce, int rows, int cols) const;
  // process over rows where they lie: x and y hold ce.size() rows, y's of result_width values.
  void process(const itpp::bvec& ce, const SCI::cplx_rows& x, const SCI::matrix_rows<std::complex<double>>& y);

 protected:
  int NFFT;
  int CP;
  double scale;
  itpp::cvec carriers;  // stored input
  itpp::cvec symbol;    // held output

 private:
  void update_parameters(int nfft, int cp, const char* refusal, int info);
  void modulate_stored();

  ofdm_pair in_use;
  dft transform{dft_backward};
};

class cofdm_dem : public itpp::OFDM {
 public:
  cofdm_dem();

  void set_N(int n);
  void set_CP(int n);
  void set_scale(double s) { scale = s; }
  void set_symbol(const itpp::cvec& s);
  void set_output(const itpp::cvec& c) { carriers = c; }
  int get_N() const { return NFFT; }
  int get_CP() const { return CP; }
  double get_scale() const { return scale; }
  itpp::cvec get_symbol() const { return symbol; }
  const itpp::cvec& get_output() const { return carriers; }
  itpp::cvec get_carriers();
  itpp::cmat process(const itpp::bvec& ce, const itpp::cmat& x);
  // The checks of process for a chunk of rows x cols values: the width of a result row.
  int result_width(const itpp::bvec& ce, int rows, int cols) const;
  // process over rows where they lie: x and y hold ce.size() rows, y's of result_width values.
  void process(const itpp::bvec& ce, const SCI::cplx_rows& x, const SCI::matrix_rows<std::complex<double>>& y);

 protected:
  int NFFT;
  int CP;
  double scale;
  itpp::cvec symbol;    // stored input
  itpp::cvec carriers;  // held output

 private:
  void update_parameters(int nfft, int cp, const char* refusal, int info);
  void demodulate_stored();

  ofdm_pair in_use;
  dft transform{dft_forward};
};

}  // namespace SIM

#endif
