#ifndef TANDREL_BLOCKS_COMM_BINBUFF_H
#define TANDREL_BLOCKS_COMM_BINBUFF_H

#include <itpp/itbase.h>

#include "framework/errors.h"

namespace SIM {

// Bounded FIFO of bits, read W bits per output clock.
class binbuff : public itpp::Circular_Buffer<itpp::bin> {
 public:
  void set_size(int n);
  void set_symbol_size(int w);
  void set_output(const itpp::bvec& v);

  int get_size() const { return size(); }
  int get_symbol_size() const { return width("binbuff::get_symbol_size - symbol_size not set"); }
  itpp::bvec get_output() const { return output; }

  // Writes, dropping the oldest bits once full; at capacity 0 this is IT++'s empty-buffer error.
  void put_bit(itpp::bin b);
  void put_bits(const itpp::bvec& v);
  // Takes out the oldest bit, or all of them.
  itpp::bin take_bit();
  itpp::bvec take_all();
  itpp::bvec peek_all() const;
  itpp::bvec peek_all_reverse() const;

  itpp::bmat generate(const itpp::bvec& ce);
  itpp::bmat process(const itpp::bmat& ceio, const itpp::bmat& x);

 private:
  int width(const char* msg) const;
  // Reads the W oldest bits into the held output, in place: on a short buffer the bits
  // already taken stand at its front when the error leaves.
  void read_symbol();

  itpp::bvec output;
  int symbol_size = 0;  // 0: not set yet (valid sizes are >= 1)
};

}  // namespace SIM

#endif
