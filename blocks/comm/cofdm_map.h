#ifndef TANDREL_BLOCKS_COMM_COFDM_MAP_H
#define TANDREL_BLOCKS_COMM_COFDM_MAP_H

// OFDM carrier mapper and demapper: rows of [pilot bits | data symbols] to rows of NFFT
// carrier values and back. Data symbols are QAM points; pilots are +/- the pilot level.

#include "blocks/comm/cofdm_support.h"
#include "blocks/comm/modem.h"
#include "framework/values.h"

namespace SIM {

// The texts of one carrier list's checks.
struct carrier_list_texts {
  const char* size;
  const char* empty;
  const char* min;
  const char* max;
};

// Checks a new carrier list against NFFT (infos NFFT, 0, 0 and NFFT).
void check_carrier_list(const itpp::ivec& c, int NFFT, const carrier_list_texts& t);

class cofdm_map {
 public:
  cofdm_map();

  void set_NFFT(int n);
  void set_qam_size(int M) { qam.set_size(M); }
  void set_pilot_level(double v) { pilot_level = v; }
  void set_data_carriers(const itpp::ivec& c);
  void set_pilots_carriers(const itpp::ivec& c);
  void set_zero_carriers(const itpp::ivec& c);
  void set_data(const itpp::ivec& x);
  void set_pilots(const itpp::bvec& x);
  itpp::cvec get_carriers() const { return carriers; }
  itpp::cmat process(const itpp::bvec& ce, const itpp::imat& x);

 protected:
  int NFFT;
  double pilot_level;
  qam_mod qam;
  itpp::ivec data_carriers;
  itpp::ivec pilots_carriers;
  itpp::ivec zero_carriers;
  itpp::cvec carriers;  // the row being built; also the held output
};

class cofdm_demap {
 public:
  cofdm_demap();

  void set_NFFT(int n);
  void set_qam_size(int M) { qam.set_size(M); }
  void set_pilot_level(double v) { pilot_level = v; }
  void set_data_carriers(const itpp::ivec& c);
  void set_pilots_carriers(const itpp::ivec& c);
  void set_zero_carriers(const itpp::ivec& c);
  void set_carriers(const itpp::cvec& c);
  itpp::ivec get_data();
  itpp::bvec get_pilots();
  const itpp::ivec& get_output() const { return output; }
  itpp::imat process(const itpp::bvec& ce, const itpp::cmat& x);
  // The same over rows where they lie.
  itpp::imat process(const itpp::bvec& ce, const SCI::cplx_rows& x);

 protected:
  // The decisions on the stored row, one int each, in list order.
  void decide_data(int* to);
  void decide_pilots(int* to) const;

  itpp::cvec carriers;  // stored input
  int NFFT;
  double pilot_level;  // stored only
  qam_dem qam;
  itpp::ivec data_carriers;
  itpp::ivec pilots_carriers;
  itpp::ivec zero_carriers;  // stored only
  itpp::ivec output;         // held output row
};

}  // namespace SIM

#endif
