#ifndef TANDREL_BLOCKS_SIGNAL_NCO_VCO_H
#define TANDREL_BLOCKS_SIGNAL_NCO_VCO_H

// Phase accumulators: increments in cycles per sample in, rows [wrap indicator, phase] out.
// nco counts in a 64-bit integer with 2^N counts per cycle, vco in a double.

#include <cstdint>

#include <itpp/itbase.h>

namespace SIM {

class nco {
 public:
  nco();
  void set_N(int n);
  void set_acc(double v);
  void set_output(const itpp::vec& v);
  int get_N() const { return N; }
  double get_acc() const;
  itpp::vec get_output() const { return y; }
  itpp::mat process(const itpp::bvec& ce, const itpp::vec& x);

 private:
  int N;
  std::int64_t M;
  std::int64_t acc;
  itpp::vec y;
};

class vco {
 public:
  vco();
  void set_acc(double v);
  void set_output(const itpp::vec& v);
  double get_acc() const { return acc; }
  itpp::vec get_output() const { return y; }
  itpp::mat process(const itpp::bvec& ce, const itpp::vec& x);

 private:
  itpp::vec y;
  double acc;
};

}  // namespace SIM

#endif
