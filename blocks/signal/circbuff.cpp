#include "blocks/signal/circbuff.h"

#include <tuple>
#include <utility>

namespace SIM {

namespace {

// IT++'s Circular_Buffer::set_size frees the old storage and records the new size before it
// allocates, so a refused allocation leaves a size with no storage and the next write lands
// nowhere. Its fields are private; an explicit instantiation is the one place where access
// checks do not apply, which lets a buffer built aside be exchanged in whole.
template <class Tag, typename Tag::type Member>
struct expose {
  friend typename Tag::type member(Tag) { return Member; }
};

// One tag per private field and sample type; member(tag) answers the field's pointer.
#define EXPOSE_FIELD(TAG, FIELD_TYPE, T, FIELD)                 \
  struct TAG {                                                  \
    using type = FIELD_TYPE itpp::Circular_Buffer<T>::*;        \
    friend type member(TAG);                                    \
  };                                                            \
  template struct expose<TAG, &itpp::Circular_Buffer<T>::FIELD>;

template <class T>
struct fields;

#define EXPOSE_CIRCULAR_BUFFER(T, NAME)                  \
  EXPOSE_FIELD(NAME##_data, T*, T, _data)                \
  EXPOSE_FIELD(NAME##_write, int, T, _write)             \
  EXPOSE_FIELD(NAME##_read, int, T, _read)               \
  EXPOSE_FIELD(NAME##_ndata, int, T, _ndata)             \
  EXPOSE_FIELD(NAME##_rw_dist, int, T, _rw_dist)         \
  template <>                                            \
  struct fields<T> {                                     \
    using all = std::tuple<NAME##_data, NAME##_write, NAME##_read, NAME##_ndata, NAME##_rw_dist>; \
  };
EXPOSE_CIRCULAR_BUFFER(double, real)
EXPOSE_CIRCULAR_BUFFER(std::complex<double>, complex)
#undef EXPOSE_CIRCULAR_BUFFER
#undef EXPOSE_FIELD

template <class T, class... Tags>
void swap_fields(itpp::Circular_Buffer<T>& a, itpp::Circular_Buffer<T>& b, std::tuple<Tags...>) {
  (std::swap(a.*member(Tags()), b.*member(Tags())), ...);
}

}  // namespace

template <class T>
void replace_storage(itpp::Circular_Buffer<T>& buf, int n) {
  itpp::Circular_Buffer<T> fresh(n);  // a refused allocation throws here, buf untouched
  swap_fields(buf, fresh, typename fields<T>::all());
}  // fresh releases the old storage

template void replace_storage(itpp::Circular_Buffer<double>&, int);
template void replace_storage(itpp::Circular_Buffer<std::complex<double>>&, int);

}  // namespace SIM
