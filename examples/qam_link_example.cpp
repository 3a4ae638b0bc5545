// A 16-QAM link driven chunk by chunk through the guarded layer, as a host script would:
// PRBS bits -> symbols -> QAM points, plus Gaussian noise added by the host, -> decisions.
// Prints the symbol and bit error rates for a few noise levels.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/guarded.h"

namespace {

// A host matrix in the Scilab-family layout: column-major, booleans and integers as int32.
struct host_matrix {
  // A matrix keeps separate real, imaginary and int32 buffers. record picks between re and ints by
  // type, so only the buffers that type uses need filling.
  host_matrix(int rows = 0, int cols = 0, int type = 0) : rows(rows), cols(cols), type(type) {}
  int rows, cols, type;
  std::vector<double> re, im;
  std::vector<std::int32_t> ints;

  // The record only points into this matrix's vectors. It stays valid only while the matrix lives
  // and its buffers keep their size, so each record here is built from a matrix that outlives the
  // call reading it.
  var_struct record() {
    var_struct s{};
    s.rows = rows;
    s.cols = cols;
    s.sci_type = type;
    bool integral = type >= VAR_INT;
    s.data_re = integral ? static_cast<void*>(ints.data()) : static_cast<void*>(re.data());
    s.data_im = im.data();
    return s;
  }
};

// main clears the flag once per noise level, so a nonzero value here comes from the calls since
// then. The first failure ends the program after printing the record.
void check(const char* what) {
  if (sci_error_flag == 0) return;
  std::printf("%s failed: flag %d, info %d, %s\n", what, sci_error_flag, sci_error_info, sci_error_text);
  std::exit(1);
}

// A column of n ones, passed as ce to every gen and proc call of one chunk.
host_matrix clock(int n) {
  host_matrix ce{n, 1, VAR_BVEC};
  ce.ints.assign(n, 1);
  return ce;
}

// Completes a result record into host buffers, as an adapter does.
host_matrix fetch(var_struct r, const char* what) {
  // A failed call returns an empty record, so the flag is checked before its rows and cols are
  // trusted.
  check(what);
  host_matrix m{r.rows, r.cols, r.sci_type};
  // All three buffers get the full element count, so the record's pointers are valid whatever the
  // type.
  std::size_t n = static_cast<std::size_t>(r.rows) * r.cols;
  m.re.resize(n);
  m.im.resize(n);
  m.ints.resize(n);
  r.data_re = r.sci_type >= VAR_INT ? static_cast<void*>(m.ints.data()) : static_cast<void*>(m.re.data());
  r.data_im = m.im.data();
  // Copy first, then delete: the library's value must live until its contents are in m.
  sci_if_copy_var(&r);
  sci_if_delete_var(&r);
  return m;
}

void set_int(void* block, int param, int value) {
  host_matrix v{1, 1, VAR_INT};
  v.ints = {value};
  var_struct s = v.record();
  sci_if_set(block, param, &s);
  check("set");
}

void set_double(void* block, int param, double value) {
  host_matrix v{1, 1, VAR_DOUBLE};
  v.re = {value};
  var_struct s = v.record();
  sci_if_set(block, param, &s);
  check("set");
}

void* create(int type) {
  void* block = sci_if_create(type);
  check("create");
  return block;
}

}  // namespace

int main() {
  const int bits_per_symbol = 4, chunk = 1000, chunks = 20;
  std::printf("16-QAM over a Gaussian channel, %d symbols per noise level, %d chunks of %d\n", chunk * chunks,
              chunks, chunk);
  std::printf("%8s %10s %14s %14s\n", "sigma", "Es/N0 dB", "symbol errors", "bit errors");

  for (double sigma : {0.1, 0.2, 0.3, 0.4}) {
    // Cleared once: check exits on any failure, so the flag stays 0 while this level runs.
    set_error_flag(0);
    void* prbs = create(SCI_BLOCK_LFSR);
    set_int(prbs, SCI_PRBS, 15);
    set_int(prbs, SCI_SYMBOL_SIZE, bits_per_symbol);
    void* to_int = create(SCI_BLOCK_BIN2INT);
    set_int(to_int, SCI_SYMBOL_SIZE, bits_per_symbol);
    void* modulator = create(SCI_BLOCK_QAM_MOD);
    set_int(modulator, SCI_SIZE, 16);
    void* demodulator = create(SCI_BLOCK_QAM_DEM);
    set_int(demodulator, SCI_SIZE, 16);
    void* noise = create(SCI_BLOCK_WGN_X);
    set_double(noise, SCI_SIGMA, sigma);

    long symbol_errors = 0, bit_errors = 0;
    double symbol_energy = 0;
    for (int c = 0; c < chunks; ++c) {
      host_matrix ce = clock(chunk);
      var_struct ce_rec = ce.record();
      host_matrix bits = fetch(sci_if_gen(prbs, &ce_rec), "lfsr gen");
      var_struct bits_rec = bits.record();
      host_matrix symbols = fetch(sci_if_proc(to_int, &ce_rec, &bits_rec), "bin2int proc");
      var_struct symbols_rec = symbols.record();
      host_matrix points = fetch(sci_if_proc(modulator, &ce_rec, &symbols_rec), "qam_mod proc");
      host_matrix n = fetch(sci_if_gen(noise, &ce_rec), "wgn_x gen");
      for (int i = 0; i < chunk; ++i) {
        // Energy is summed before the noise is added, so it measures the transmitted points.
        symbol_energy += points.re[i] * points.re[i] + points.im[i] * points.im[i];
        points.re[i] += n.re[i];
        points.im[i] += n.im[i];
      }
      var_struct received_rec = points.record();
      host_matrix decided = fetch(sci_if_proc(demodulator, &ce_rec, &received_rec), "qam_dem proc");
      for (int i = 0; i < chunk; ++i) {
        // E.g. sent 5 (0101) and decided 7 (0111) give wrong = 2: one symbol error and one bit
        // error.
        int wrong = symbols.ints[i] ^ decided.ints[i];
        symbol_errors += wrong != 0;
        bit_errors += __builtin_popcount(static_cast<unsigned>(wrong));
      }
    }
    // sigma is the complex noise's total standard deviation: N0 = sigma^2.
    double es_n0 = 10 * std::log10(symbol_energy / (chunk * chunks) / (sigma * sigma));
    // The bit rate divides by 20 chunks × 1000 symbols × 4 bits = 80000.
    std::printf("%8.2f %10.2f %14.5f %14.5f\n", sigma, es_n0, double(symbol_errors) / (chunk * chunks),
                double(bit_errors) / (chunk * chunks * bits_per_symbol));
    // All five are destroyed before check, so a failing destroy is reported only after the rest
    // were attempted.
    for (void* block : {prbs, to_int, modulator, demodulator, noise}) sci_if_destroy(block);
    check("destroy");
  }
  return 0;
}
