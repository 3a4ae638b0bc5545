#ifndef TANDREL_BLOCKS_COMM_BIT_STORAGE_H
#define TANDREL_BLOCKS_COMM_BIT_STORAGE_H

// Storage changes of the bit-stream blocks that either complete or leave the block as it was:
// the new storage is made first and exchanged in after (blocks/storage_swap.h).

#include <climits>

#include <itpp/itbase.h>

#include "blocks/storage_swap.h"

namespace SIM {

// The most elements one allocation of the bit blocks asks for. Tests lower it to make an
// allocation fail as it does on a host short of memory; nothing else changes it.
extern long long bit_allocation_limit;

// Throws std::bad_alloc, as a refused allocation does, when n elements are past the limit.
void claim_elements(long long n);

// n zero bits in new storage.
itpp::bvec zero_bits(int n);

// Replaces v with a copy of from; v stays as it was if the copy cannot be made.
template <class T>
void assign_storage(itpp::Vec<T>& v, const itpp::Vec<T>& from) {
  claim_elements(from.size());
  itpp::Vec<T> copy(from);
  swap_storage(v, copy);
}

using SCI::fits_element_count;

}  // namespace SIM

#endif
