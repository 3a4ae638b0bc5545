#ifndef TANDREL_BLOCKS_COMM_BERT_H
#define TANDREL_BLOCKS_COMM_BERT_H

#include <climits>

#include <itpp/itbase.h>

#include "blocks/comm/lfsr.h"
#include "blocks/comm/lsr.h"

namespace SIM {

// Bit-error-rate tester: synchronises a local sequence generator to the received bits,
// checks the agreement over a window of L bits and counts errors while it lasts.
class bert {
 public:
  enum state { idle = 0, synchronising = 1, filling = 2, checking = 3, counting = 4 };

  void set_prbs(int m) { generator.set_prbs(m); }
  void set_poly(const itpp::bvec& p) { generator.set_poly(p); }
  void set_symbol_size(int w);
  void set_length(int l);
  void set_threshold(const itpp::ivec& t);
  void set_fsm(int s);
  void set_output(int s);
  void set_adr(int a);

  int get_length() const { return lsrx.get_length(); }
  int get_symbol_size() const;
  itpp::ivec get_threshold() const;
  itpp::ivec get_cnt();
  itpp::ivec get_acc_cnt() const;
  int get_metrics() const;
  int get_fsm() const { return fsm; }
  int get_output() const;
  itpp::bvec get_state();
  itpp::bvec get_poly() const { return generator.get_poly(); }
  void clear_cnt();

  itpp::ivec process(const itpp::bvec& ce, const itpp::bmat& x);

 private:
  static constexpr int no_output = -1;         // valid states are 0 ... 4
  static constexpr int no_metrics = INT_MIN;   // a distance is -1 or more
  static constexpr int no_symbol_size = 0;     // valid sizes are >= 1
  static constexpr int no_adr = -1;            // valid addresses are 0 ... 2

  static void add_saturating(int& count, int n);
  void step(const unsigned char* r, int stride);
  void receive(const unsigned char* r, int stride);
  // Receive and Generate of one clock; returns the symbol errors.
  int receive_and_generate(const unsigned char* r, int stride);
  void generate();
  void window_distance();
  int symbol_errors(const unsigned char* r, int stride) const;
  void require_thresholds() const;

  int fsm = idle;
  int output = no_output;
  int metrics = no_metrics;
  lsr lsrx;
  lsr lsry;
  lfsr generator;

 protected:
  // Reaching the 32-bit limit takes 2^31 bits; a test starts the counts near it instead.
  int cnt_bits = 0;
  int cnt_errors = 0;
  int acc_bits = 0;
  int acc_errors = 0;

 private:
  int sync_count = 0;
  int fill_count = 0;
  int thr[3] = {0, 0, 0};
  bool thr_set = false;  // the thresholds have no value until set
  int symbol_size = no_symbol_size;
  int adr = no_adr;
  itpp::bvec generated;  // the generated row of the current clock
  // The distance between the two registers, kept up to date across the clocks that shift both
  // (W bits in, W out) instead of comparing L bits every clock; unknown after a clock that
  // shifts only the received bits, and then counted once in full.
  int distance = 0;
  bool distance_known = true;
};

}  // namespace SIM

#endif
