#include "blocks/comm/bit_storage.h"

#include <new>
#include <utility>

namespace SIM {

long long bit_allocation_limit = LLONG_MAX;

void claim_elements(long long n) {
  if (n > bit_allocation_limit) throw std::bad_alloc();
}

itpp::bvec zero_bits(int n) {
  claim_elements(n);
  return itpp::zeros_b(n);
}

namespace {

// Circular_Buffer keeps its fields private and offers no exchange. Names used in an explicit
// instantiation are not access-checked, which lets this template hand out pointers to them.
template <class Tag, typename Tag::type field>
struct field_of {
  friend typename Tag::type pointer(Tag) { return field; }
};

using bit_buffer = itpp::Circular_Buffer<itpp::bin>;
struct data_field {
  using type = itpp::bin* bit_buffer::*;
  friend type pointer(data_field);
};
// One tag per field, as each needs a function of its own.
struct write_field { using type = int bit_buffer::*; friend type pointer(write_field); };
struct read_field { using type = int bit_buffer::*; friend type pointer(read_field); };
struct capacity_field { using type = int bit_buffer::*; friend type pointer(capacity_field); };
struct count_field { using type = int bit_buffer::*; friend type pointer(count_field); };

// The register and connections of an LFSR, private too.
struct memory_field { using type = itpp::bvec itpp::LFSR::*; friend type pointer(memory_field); };
struct connections_field { using type = itpp::bvec itpp::LFSR::*; friend type pointer(connections_field); };

template struct field_of<data_field, &bit_buffer::_data>;
template struct field_of<memory_field, &itpp::LFSR::memory>;
template struct field_of<connections_field, &itpp::LFSR::Connections>;
template struct field_of<write_field, &bit_buffer::_write>;
template struct field_of<read_field, &bit_buffer::_read>;
template struct field_of<capacity_field, &bit_buffer::_ndata>;
template struct field_of<count_field, &bit_buffer::_rw_dist>;

}  // namespace

void swap_storage(bit_buffer& a, bit_buffer& b) noexcept {
  std::swap(a.*pointer(data_field{}), b.*pointer(data_field{}));
  for (int bit_buffer::*f : {pointer(write_field{}), pointer(read_field{}), pointer(capacity_field{}), pointer(count_field{})})
    std::swap(a.*f, b.*f);
}

void swap_storage(itpp::LFSR& a, itpp::LFSR& b) noexcept {
  swap_storage(a.*pointer(memory_field{}), b.*pointer(memory_field{}));
  swap_storage(a.*pointer(connections_field{}), b.*pointer(connections_field{}));
}

}  // namespace SIM
