#ifndef TANDREL_BLOCKS_STORAGE_SWAP_H
#define TANDREL_BLOCKS_STORAGE_SWAP_H

// Storage exchanges that let a size change either complete or leave the object as it was.
// IT++'s own resizes free the old storage (and a circular buffer records its new capacity)
// before they allocate, so a refused allocation would leave a size without storage. Here the
// new storage is made first and exchanged in after; the exchanges themselves never allocate.

#include <complex>
#include <utility>

#include <itpp/itbase.h>
#include <itpp/base/circular_buffer.h>
#include <itpp/comm/sequence.h>

#include "framework/array_copy.h"

namespace SIM {

// Exchanges the elements of two vectors (the value path's move).
using SCI::swap_storage;

// Exchanges storage, capacity, contents and positions of two circular buffers.
template <class T>
void swap_storage(itpp::Circular_Buffer<T>& a, itpp::Circular_Buffer<T>& b) noexcept;
extern template void swap_storage(itpp::Circular_Buffer<itpp::bin>&, itpp::Circular_Buffer<itpp::bin>&) noexcept;
extern template void swap_storage(itpp::Circular_Buffer<double>&, itpp::Circular_Buffer<double>&) noexcept;
extern template void swap_storage(itpp::Circular_Buffer<std::complex<double>>&,
                                  itpp::Circular_Buffer<std::complex<double>>&) noexcept;

// Gives buf an empty storage of n elements: if it cannot be had, buf keeps its capacity and
// contents.
template <class T>
void replace_storage(itpp::Circular_Buffer<T>& buf, int n) {
  itpp::Circular_Buffer<T> fresh(n);  // a refused allocation throws here, buf untouched
  swap_storage(buf, fresh);
}  // fresh releases the old storage

// Exchanges register and connections of two LFSRs.
void swap_storage(itpp::LFSR& a, itpp::LFSR& b) noexcept;

}  // namespace SIM

#endif
