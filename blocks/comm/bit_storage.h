#ifndef TANDREL_BLOCKS_COMM_BIT_STORAGE_H
#define TANDREL_BLOCKS_COMM_BIT_STORAGE_H

// Storage changes of the bit-stream blocks that either complete or leave the block as it was.
// IT++'s resizes free the old storage before they allocate the new, so a refused allocation
// would leave a size without storage; here the new storage is made first and exchanged after.

#include <climits>

#include <itpp/itbase.h>
#include <itpp/comm/sequence.h>

namespace SIM {

// The most elements one allocation of the bit blocks asks for. Tests lower it to make an
// allocation fail as it does on a host short of memory; nothing else changes it.
extern long long bit_allocation_limit;

// Throws std::bad_alloc, as a refused allocation does, when n elements are past the limit.
void claim_elements(long long n);

// n zero bits in new storage.
itpp::bvec zero_bits(int n);

// Exchanges the elements of two vectors without allocating.
template <class T>
void swap_storage(itpp::Vec<T>& a, itpp::Vec<T>& b) noexcept;

// Exchanges storage, capacity, contents and positions of two bit buffers without allocating.
void swap_storage(itpp::Circular_Buffer<itpp::bin>& a, itpp::Circular_Buffer<itpp::bin>& b) noexcept;

// Exchanges register and connections of two LFSRs without allocating.
void swap_storage(itpp::LFSR& a, itpp::LFSR& b) noexcept;

// Replaces v with a copy of from; v stays as it was if the copy cannot be made.
template <class T>
void assign_storage(itpp::Vec<T>& v, const itpp::Vec<T>& from) {
  claim_elements(from.size());
  itpp::Vec<T> copy(from);
  swap_storage(v, copy);
}

// A result of rows x cols elements: IT++ counts elements in an int, so more than 2^31-1 would
// wrap its count.
inline bool fits_element_count(int rows, int cols) { return static_cast<long long>(rows) * cols <= INT_MAX; }

// Vec keeps its storage in protected fields; a derived class may name them.
template <class T>
struct vec_fields : itpp::Vec<T> {
  static void swap(itpp::Vec<T>& a, itpp::Vec<T>& b) noexcept {
    int itpp::Vec<T>::*size = &vec_fields::datasize;
    T* itpp::Vec<T>::*data = &vec_fields::data;
    std::swap(a.*size, b.*size);
    std::swap(a.*data, b.*data);
  }
};

template <class T>
void swap_storage(itpp::Vec<T>& a, itpp::Vec<T>& b) noexcept {
  vec_fields<T>::swap(a, b);
}

}  // namespace SIM

#endif
