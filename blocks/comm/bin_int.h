#ifndef TANDREL_BLOCKS_COMM_BIN_INT_H
#define TANDREL_BLOCKS_COMM_BIN_INT_H

#include <itpp/itbase.h>

#include "framework/errors.h"

namespace SIM {

// Integer to W-bit rows.
class int2bin {
 public:
  void set_symbol_size(int w);
  void set_msb_flag(bool f) { msb_flag = f; }
  void set_output(const itpp::bvec& v);
  int get_symbol_size() const;
  bool get_msb_flag() const { return msb_flag; }
  itpp::bvec get_output() const { return output; }

  itpp::bmat process(const itpp::bvec& ce, const itpp::ivec& x);

 private:
  bool msb_flag = true;
  int symbol_size = 0;  // 0: not set yet (valid sizes are >= 1)
  itpp::bvec output;
};

// W-bit rows to integers.
class bin2int {
 public:
  void set_symbol_size(int w);
  void set_msb_flag(bool f) { msb_flag = f; }
  void set_output(int v) { output = v; }
  int get_symbol_size() const;
  bool get_msb_flag() const { return msb_flag; }
  int get_output() const { return output; }

  itpp::ivec process(const itpp::bvec& ce, const itpp::bmat& x);

 private:
  bool msb_flag = true;
  int symbol_size = 0;  // 0: not set yet (valid sizes are >= 1)
  int output = 0;
};

}  // namespace SIM

#endif
