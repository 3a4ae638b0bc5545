/*
 * Runs a bit-error-rate tester as a five-state machine over clocked rows of received bits. process
 * checks the chunk's shape and hands step to SCI::run_clocked with the held output, and each
 * stepped row reports fsm. step shifts each row into lsrx; once the generator has been loaded from
 * lsrx, it also shifts the generated row into lsry. The distance between the two registers,
 * checked against three thresholds, moves the machine between filling, checking, counting and
 * synchronising, and counting adds bits and symbol errors to the window and accumulated counts.
 */
#include "blocks/comm/bert.h"

#include "blocks/comm/bit_storage.h"
#include "framework/wrapper_support.h"

namespace SIM {

using SCI::bit_bytes;

// The three models change together or not at all: every check and allocation comes first.
void bert::set_symbol_size(int w) {
  lsrx.check_symbol_size(w);
  lsry.check_symbol_size(w);
  generator.check_symbol_size(w);
  itpp::bvec zeros_x = zero_bits(w), zeros_y = zero_bits(w), zeros_g = zero_bits(w);
  lsrx.adopt_symbol_size(w, zeros_x);
  lsry.adopt_symbol_size(w, zeros_y);
  generator.adopt_symbol_size(w, zeros_g);
  symbol_size = w;
}

void bert::set_length(int l) {
  // Both changes are built before either is adopted, so a refused length changes neither register.
  lsr::length_change x = lsr::make_length(l), y = lsr::make_length(l);
  lsrx.adopt_length(x);
  lsry.adopt_length(y);
  distance = 0;  // both all zeros
  distance_known = true;
}

void bert::set_threshold(const itpp::ivec& t) {
  if (t.size() != 3) throw sim_exception(" bert::set_threshold - length !=3 ", t.size());
  for (int k = 0; k < 3; ++k) thr[k] = t(k);
  thr_set = true;
}

void bert::set_fsm(int s) {
  if (s < idle || s > counting) throw sim_exception(" bert::set_fsm - unknown FSM state ", s);
  fsm = s;
}

void bert::set_output(int s) {
  if (s < idle || s > counting) throw sim_exception(" bert::set_output - unknown state ", s);
  output = s;
}

void bert::set_adr(int a) {
  if (a < 0 || a > 2) throw sim_exception(" bert::set_adr - unknown address ", a);
  adr = a;
}

int bert::get_symbol_size() const {
  if (symbol_size == no_symbol_size) throw sim_exception(" bert::get_symbol_size - symbol_size not set ");
  return symbol_size;
}

itpp::ivec bert::get_threshold() const {
  if (!thr_set) throw sim_exception(" bert::get_threshold - thresholds not set ");
  itpp::ivec t(3);
  for (int k = 0; k < 3; ++k) t(k) = thr[k];
  return t;
}

// Reads and clears the window counts; the accumulated counts stay until clear_cnt.
itpp::ivec bert::get_cnt() {
  itpp::ivec c(2);
  c(0) = cnt_errors;
  c(1) = cnt_bits;
  cnt_errors = 0;
  cnt_bits = 0;
  return c;
}

itpp::ivec bert::get_acc_cnt() const {
  itpp::ivec c(2);
  c(0) = acc_errors;
  c(1) = acc_bits;
  return c;
}

int bert::get_metrics() const {
  if (metrics == no_metrics) throw sim_exception(" bert::get_metrics - metrics not set ");
  return metrics;
}

int bert::get_output() const {
  if (output == no_output) throw sim_exception(" bert::get_output - output not set ");
  return output;
}

// adr picks the register: 0 the received one, 1 the generated copy, 2 the generator; an unset adr
// of -1 ends in the default throw.
itpp::bvec bert::get_state() {
  switch (adr) {
    case 0: return lsrx.get_state();
    case 1: return lsry.get_state();
    case 2: return generator.get_state();
    default: throw sim_exception(" bert::get_state - unknown address ", adr);
  }
}

void bert::clear_cnt() {
  cnt_bits = 0;
  cnt_errors = 0;
  acc_bits = 0;
  acc_errors = 0;
}

void bert::receive(const unsigned char* r, int stride) {
  // Only lsrx shifts here, so the kept distance no longer matches and is recounted at the next
  // window_distance.
  distance_known = false;
  lsrx.shift_bits(r, stride);
}

void bert::generate() {
  generator.clock();
  generator.output_row(generated);
  lsry.shift_bits(bit_bytes(generated._data()), 1);
}

int bert::receive_and_generate(const unsigned char* r, int stride) {
  // Read before receive clears it. Worked: distance 3, the new symbol has e = 1 error and the W
  // bits leaving the two registers differ in 2, so the distance becomes 3 + 1 - 2 = 2.
  const bool known = distance_known;
  receive(r, stride);
  generate();
  const int e = symbol_errors(r, stride);
  // The same W positions entered both registers and the same W left both.
  if (known) {
    distance += e - differing_bits(lsrx.output_bits(), lsry.output_bits(), symbol_size);
    distance_known = true;
  }
  return e;
}

void bert::window_distance() {
  // A full comparison over L bits happens only after a clock that shifted lsrx alone.
  if (!distance_known) {
    distance = differing_bits(lsrx.state_bits(), lsry.state_bits(), lsrx.get_length());
    distance_known = true;
  }
  metrics = distance;
}

int bert::symbol_errors(const unsigned char* r, int stride) const {
  const unsigned char* g = bit_bytes(generated._data());
  int e = 0;
  for (int k = 0; k < symbol_size; ++k) e += r[static_cast<std::ptrdiff_t>(k) * stride] != g[k];
  return e;
}

void bert::require_thresholds() const {
  if (!thr_set) throw sim_exception(" bert::process - thresholds not set ");
}

void bert::step(const unsigned char* r, int stride) {
  const int w = symbol_size;
  const int l = lsrx.get_length();
  // With thresholds 8, 16, 24: after the fill, a distance above 24 returns to synchronising, 8 or
  // less goes to counting, and anything else to checking; checking moves at 8 or less or above 24;
  // counting falls back to checking above 16.
  switch (fsm) {
    case idle:
      cnt_bits = cnt_errors = acc_bits = acc_errors = 0;
      sync_count = fill_count = 0;
      metrics = -1;
      break;
    case synchronising: {
      receive(r, stride);
      sync_count += w;
      metrics = -1;
      const int m = generator.get_length();
      // With W = 1 and a 15-bit generator, the fifteenth clock loads the generator from lsrx's
      // state and starts filling.
      if (sync_count >= m) {
        // Taking m bits of a shorter register would read outside it.
        if (m > l) raise_itpp_error("Vec::left(): index out of range");
        generator.load_bits(lsrx.state_bits());
        fill_count = 0;
        sync_count = 0;
        fsm = filling;
      }
      break;
    }
    case filling:
      // Checked before the clock acts, so a refused clock leaves no trace.
      if (fill_count + w >= l) require_thresholds();
      receive_and_generate(r, stride);
      fill_count += w;
      if (fill_count >= l) {
        fill_count = 0;
        sync_count = 0;
        cnt_bits = 0;
        cnt_errors = 0;
        window_distance();
        if (metrics > thr[2]) fsm = synchronising;
        else if (metrics <= thr[0]) fsm = counting;
        else fsm = checking;
      }
      break;
    case checking:
      require_thresholds();
      receive_and_generate(r, stride);
      window_distance();
      if (metrics > thr[2]) fsm = synchronising;
      else if (metrics <= thr[0]) fsm = counting;
      break;
    case counting: {
      require_thresholds();
      const int e = receive_and_generate(r, stride);
      window_distance();
      add_saturating(cnt_bits, w);
      add_saturating(cnt_errors, e);
      add_saturating(acc_bits, w);
      add_saturating(acc_errors, e);
      if (metrics > thr[1]) fsm = checking;
      break;
    }
  }
}

// Long runs pass 2^31 bits: a count stops at the largest int rather than wrap.
void bert::add_saturating(int& count, int n) { count = n > INT_MAX - count ? INT_MAX : count + n; }

itpp::ivec bert::process(const itpp::bvec& ce, const itpp::bmat& x) {
  // An empty chunk arrives as 0 x 0, so the column check below would refuse it.
  if (ce.size() == 0 && x.rows() == 0) return itpp::ivec();
  if (symbol_size <= 0) throw sim_exception(" bert::process - symbol_size <= 0 ", symbol_size);
  if (x.cols() != symbol_size) throw sim_exception(" bert::process - x.cols() != symbol_size ", x.cols() - symbol_size);
  if (x.rows() != ce.size()) throw sim_exception(" bert::process - x.rows() != ce.length() ", x.rows() - ce.size());
  // Only a disabled clock before any enabled one can meet the held output without value.
  if (output == no_output && ce.size() > 0 && ce(0) == itpp::bin(0)) throw sim_exception(" bert::process - output not set ");
  register_sync sync(generator);
  // Row i of the column-major x: its W bits are x.rows() bytes apart.
  const unsigned char* in = bit_bytes(x._data());
  // For a 4 x 2 chunk, row 1 reads bytes 1 and 5.
  const int stride = x.rows();
  return SCI::run_clocked(ce, output, [&](int i) {
    step(in + i, stride);
    // The value reported for each stepped row is the state after that step.
    return fsm;
  });
}

}  // namespace SIM
