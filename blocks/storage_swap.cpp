/*
 * Swaps the internal fields of IT++ Circular_Buffer and LFSR objects one by one, without copying
 * their elements. The private members are reached through pointers-to-member obtained by explicit
 * template instantiation. Each field gets a tag type whose friend function member, defined by an
 * expose instantiation, returns that pointer. buffer_fields lists the five buffer fields for each
 * element type, and swap_fields swaps them pairwise in a fold expression. Only the three element
 * types instantiated here can be swapped from other files.
 */
#include "blocks/storage_swap.h"

#include <tuple>

namespace SIM {

namespace {

// Circular_Buffer and LFSR keep their fields private and offer no exchange. Names used in an
// explicit instantiation are not access-checked, which lets this template hand out pointers
// to them.
template <class Tag, typename Tag::type Member>
struct expose {
  // Defined inside the template, this friend becomes a namespace-scope function found by
  // argument-dependent lookup on Tag. It returns the member pointer fixed by the instantiation.
  friend typename Tag::type member(Tag) { return Member; }
};

// One tag per private field, as each needs a function of its own; member(tag) answers the
// field's pointer.
#define EXPOSE_FIELD(TAG, FIELD_TYPE, CLASS, FIELD) \
  struct TAG {                                      \
    using type = FIELD_TYPE CLASS::*;               \
    friend type member(TAG);                        \
  };                                                \
  template struct expose<TAG, &CLASS::FIELD>;

// The primary template is left undefined, so swap_storage on an element type without a
// specialization fails to compile.
template <class T>
struct buffer_fields;

// For each element type, defines five tags for the buffer fields and a buffer_fields
// specialization listing them. NAME keeps the tags of each type distinct.
#define EXPOSE_CIRCULAR_BUFFER(T, NAME)                                                            \
  EXPOSE_FIELD(NAME##_data, T*, itpp::Circular_Buffer<T>, _data)                                   \
  EXPOSE_FIELD(NAME##_write, int, itpp::Circular_Buffer<T>, _write)                                \
  EXPOSE_FIELD(NAME##_read, int, itpp::Circular_Buffer<T>, _read)                                  \
  EXPOSE_FIELD(NAME##_ndata, int, itpp::Circular_Buffer<T>, _ndata)                                \
  EXPOSE_FIELD(NAME##_rw_dist, int, itpp::Circular_Buffer<T>, _rw_dist)                            \
  template <>                                                                                      \
  struct buffer_fields<T> {                                                                        \
    using all = std::tuple<NAME##_data, NAME##_write, NAME##_read, NAME##_ndata, NAME##_rw_dist>; \
  };
EXPOSE_CIRCULAR_BUFFER(itpp::bin, bit)
EXPOSE_CIRCULAR_BUFFER(double, real)
EXPOSE_CIRCULAR_BUFFER(std::complex<double>, complex)
#undef EXPOSE_CIRCULAR_BUFFER

EXPOSE_FIELD(lfsr_memory, itpp::bvec, itpp::LFSR, memory)
EXPOSE_FIELD(lfsr_connections, itpp::bvec, itpp::LFSR, Connections)
#undef EXPOSE_FIELD

template <class T, class... Tags>
void swap_fields(itpp::Circular_Buffer<T>& a, itpp::Circular_Buffer<T>& b, std::tuple<Tags...>) noexcept {
  (std::swap(a.*member(Tags()), b.*member(Tags())), ...);
}

}  // namespace

template <class T>
void swap_storage(itpp::Circular_Buffer<T>& a, itpp::Circular_Buffer<T>& b) noexcept {
  // The default-constructed tuple of tags only carries the field list as a type; its values are
  // never read.
  swap_fields(a, b, typename buffer_fields<T>::all());
}

// The template is defined only in this file, so these explicit instantiations are the only element
// types other files can link against.
template void swap_storage(itpp::Circular_Buffer<itpp::bin>&, itpp::Circular_Buffer<itpp::bin>&) noexcept;
template void swap_storage(itpp::Circular_Buffer<double>&, itpp::Circular_Buffer<double>&) noexcept;
template void swap_storage(itpp::Circular_Buffer<std::complex<double>>&,
                           itpp::Circular_Buffer<std::complex<double>>&) noexcept;

// LFSR's memory and connections are both bvec. Each pair is handed to the swap_storage overload
// for bvec.
void swap_storage(itpp::LFSR& a, itpp::LFSR& b) noexcept {
  swap_storage(a.*member(lfsr_memory()), b.*member(lfsr_memory()));
  swap_storage(a.*member(lfsr_connections()), b.*member(lfsr_connections()));
}

}  // namespace SIM
