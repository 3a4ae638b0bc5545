/*
 * Holds the allocation limit that the bit blocks check, and makes zero vectors only after checking
 * it.
 */
#include "blocks/comm/bit_storage.h"

#include <new>

namespace SIM {

long long bit_allocation_limit = LLONG_MAX;

void claim_elements(long long n) {
  if (n > bit_allocation_limit) throw std::bad_alloc();
}

itpp::bvec zero_bits(int n) {
  claim_elements(n);
  return itpp::zeros_b(n);
}

}  // namespace SIM
