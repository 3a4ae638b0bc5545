#ifndef TANDREL_BLOCKS_COMM_BIT_WINDOW_H
#define TANDREL_BLOCKS_COMM_BIT_WINDOW_H

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace SIM {

// A register of n bits (one byte each, 0 or 1), element 0 the newest, that takes new bits in
// at the front. The bits sit at the top of a larger array and a shift only moves their start
// down; once the room below is used up they are copied back to the top, which costs at most
// about one byte per shifted bit. So a shift costs what it brings in, not the register length,
// and the register is always one contiguous run of bytes.
class bit_window {
 public:
  // n zero bits. A refused allocation throws before anything else happens.
  static bit_window zeros(int n) {
    bit_window w;
    w.buf_.assign(2 * static_cast<std::size_t>(n) + kSlack, 0);
    w.n_ = n;
    w.pos_ = w.buf_.size() - static_cast<std::size_t>(n);
    return w;
  }

  int size() const { return n_; }
  const unsigned char* bits() const { return buf_.data() + pos_; }

  // Drops the last w bits and returns the w bytes now in front, for the caller to fill.
  // The bits that drop out must be read before. Needs 0 <= w <= size() + the slack.
  unsigned char* open_front(int w) {
    if (pos_ < static_cast<std::size_t>(w)) {
      const std::size_t top = buf_.size() - static_cast<std::size_t>(n_);
      std::memmove(buf_.data() + top, buf_.data() + pos_, static_cast<std::size_t>(n_));
      pos_ = top;
    }
    pos_ -= static_cast<std::size_t>(w);
    return buf_.data() + pos_;
  }

  // The register := the size() bytes at from.
  void assign(const unsigned char* from) {
    if (n_ > 0) std::memcpy(buf_.data() + pos_, from, static_cast<std::size_t>(n_));
  }

  void swap(bit_window& o) noexcept {
    buf_.swap(o.buf_);
    std::swap(n_, o.n_);
    std::swap(pos_, o.pos_);
  }

 private:
  // Room below the register beyond its own length, so short registers do not copy back often.
  static constexpr std::size_t kSlack = 1024;

  std::vector<unsigned char> buf_;
  int n_ = 0;
  std::size_t pos_ = 0;
};

// The number of positions in which n bits at a and at b differ.
inline int differing_bits(const unsigned char* a, const unsigned char* b, int n) {
  int d = 0;
  for (int k = 0; k < n; ++k) d += a[k] != b[k];
  return d;
}

}  // namespace SIM

#endif
