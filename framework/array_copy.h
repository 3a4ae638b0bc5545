#ifndef TANDREL_FRAMEWORK_ARRAY_COPY_H
#define TANDREL_FRAMEWORK_ARRAY_COPY_H

// Whole-array copies and moves of IT++ containers through their data pointers. Debian's IT++
// compiles the element accessors into its library (a call per element) and copies doubles
// through BLAS; the value path moves whole arrays instead.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include <sys/mman.h>

#include <itpp/itbase.h>

namespace SCI {

static_assert(sizeof(itpp::bin) == 1, "a bit is stored as one byte 0 or 1");

// The byte of a bit, read and written without IT++'s out-of-line bin operations.
inline bool bit_is_set(const itpp::bin& b) { return *reinterpret_cast<const unsigned char*>(&b) != 0; }
inline unsigned char* bit_bytes(itpp::bin* p) { return reinterpret_cast<unsigned char*>(p); }
inline const unsigned char* bit_bytes(const itpp::bin* p) { return reinterpret_cast<const unsigned char*>(p); }

// Fresh storage of several megabytes would take one page fault per 4 KiB page on its first
// write, which costs more than the copy itself; asking for huge pages over the 2 MiB-aligned
// part of storage nothing has touched yet makes that a handful of faults. Only a hint.
inline void prefer_huge_pages(void* p, std::size_t bytes) {
  constexpr std::uintptr_t huge = std::uintptr_t(1) << 21;
  if (bytes < 2 * huge) return;
  std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
  std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(huge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
template <class T>
void prefer_huge_pages(itpp::Vec<T>& v) {
  prefer_huge_pages(v._data(), sizeof(T) * static_cast<std::size_t>(v.size()));
}
template <class T>
void prefer_huge_pages(itpp::Mat<T>& m) {
  prefer_huge_pages(m._data(), sizeof(T) * static_cast<std::size_t>(m.rows()) * static_cast<std::size_t>(m.cols()));
}

// IT++ counts a container's elements in an int: a result of rows x cols past that range would
// wrap the count, so callers refuse it before allocating.
inline bool fits_element_count(long long rows, long long cols) { return rows * cols <= INT_MAX; }

namespace detail {

// IT++ containers have no move: these name their storage fields so two containers can
// exchange storage. Both sides use IT++'s default element factory: a lent array (below) is
// never exchanged.
template <class T>
struct vec_fields : itpp::Vec<T> {
  static constexpr int itpp::Vec<T>::*size_field = &vec_fields::datasize;
  static constexpr T* itpp::Vec<T>::*data_field = &vec_fields::data;
};
template <class T>
struct mat_fields : itpp::Mat<T> {
  static constexpr int itpp::Mat<T>::*size_field = &mat_fields::datasize;
  static constexpr int itpp::Mat<T>::*rows_field = &mat_fields::no_rows;
  static constexpr int itpp::Mat<T>::*cols_field = &mat_fields::no_cols;
  static constexpr T* itpp::Mat<T>::*data_field = &mat_fields::data;
};

}  // namespace detail

template <class T>
void swap_storage(itpp::Vec<T>& a, itpp::Vec<T>& b) {
  using f = detail::vec_fields<T>;
  std::swap(a.*f::size_field, b.*f::size_field);
  std::swap(a.*f::data_field, b.*f::data_field);
}
template <class T>
void swap_storage(itpp::Mat<T>& a, itpp::Mat<T>& b) {
  using f = detail::mat_fields<T>;
  std::swap(a.*f::size_field, b.*f::size_field);
  std::swap(a.*f::rows_field, b.*f::rows_field);
  std::swap(a.*f::cols_field, b.*f::cols_field);
  std::swap(a.*f::data_field, b.*f::data_field);
}

// A host's array lent to a container for one call instead of copied: the container reads it
// through its data pointer and must give it back (end_loan) before it is destroyed or resized,
// so IT++ never frees or reallocates memory it does not own. The container starts empty.
template <class T>
void lend_storage(itpp::Vec<T>& v, T* host, int n) {
  using f = detail::vec_fields<T>;
  v.*f::data_field = host;
  v.*f::size_field = n;
}
template <class T>
void lend_storage(itpp::Mat<T>& m, T* host, int rows, int cols) {
  using f = detail::mat_fields<T>;
  m.*f::data_field = host;
  m.*f::size_field = rows * cols;
  m.*f::rows_field = rows;
  m.*f::cols_field = cols;
}
template <class T>
void end_loan(itpp::Vec<T>& v) {
  lend_storage<T>(v, nullptr, 0);
}
template <class T>
void end_loan(itpp::Mat<T>& m) {
  lend_storage<T>(m, nullptr, 0, 0);
}

namespace detail {

// Storage that finished values gave back, kept for the next value of the same element count:
// a host streams chunks of one size, so each call finds the arrays of the call before it
// instead of fresh memory, whose first write page-faults every 4 KiB. A few arrays per
// element type, the oldest given up first. One host thread at a time, like the whole library.
template <class T>
struct spare_storage {
  static constexpr int kSlots = 6;
  itpp::Vec<T> slot[kSlots];
  int next = 0;

  static spare_storage& get() {
    static spare_storage pool;
    return pool;
  }
  // Takes v's storage; v is left empty.
  void keep(itpp::Vec<T>& v) {
    itpp::Vec<T> oldest;
    swap_storage(oldest, slot[next]);  // freed when oldest goes
    swap_storage(slot[next], v);
    next = (next + 1) % kSlots;
  }
  // Storage of exactly n elements, if one is kept; moved into the empty v.
  bool take(itpp::Vec<T>& v, int n) {
    for (itpp::Vec<T>& s : slot)
      if (s.size() == n) {
        swap_storage(v, s);
        return true;
      }
    return false;
  }
};

// A matrix's storage is the same kind of array as a vector's: both come from IT++'s element
// factory and go back to it.
template <class T>
void swap_storage(itpp::Mat<T>& m, itpp::Vec<T>& v, int rows, int cols) {
  using mf = mat_fields<T>;
  using vf = vec_fields<T>;
  int size = m.*mf::size_field;
  m.*mf::size_field = v.*vf::size_field;
  v.*vf::size_field = size;
  std::swap(m.*mf::data_field, v.*vf::data_field);
  m.*mf::rows_field = rows;
  m.*mf::cols_field = cols;
}

}  // namespace detail

// Gives the storage of a value that is done with to the spare arrays; v is left empty.
template <class T>
void recycle_storage(itpp::Vec<T>& v) {
  if (v.size() > 0) detail::spare_storage<T>::get().keep(v);
}
template <class T>
void recycle_storage(itpp::Mat<T>& m) {
  if (m.rows() * m.cols() == 0) return;
  itpp::Vec<T> v;
  detail::swap_storage(m, v, 0, 0);
  recycle_storage(v);
}

// Sizes v to n elements whose values are about to be overwritten: storage of that size is
// kept as it is, or taken from the spare arrays, or else made fresh.
template <class T>
void size_for_overwrite(itpp::Vec<T>& v, int n) {
  if (v.size() == n) return;
  v.set_size(0);
  if (n == 0 || detail::spare_storage<T>::get().take(v, n)) return;
  v.set_size(n, false);
  prefer_huge_pages(v);
}
template <class T>
void size_for_overwrite(itpp::Mat<T>& m, int rows, int cols) {
  if (m.rows() == rows && m.cols() == cols) return;
  m.set_size(0, 0);
  int n = rows * cols;
  itpp::Vec<T> v;
  if (n > 0 && detail::spare_storage<T>::get().take(v, n)) {
    detail::swap_storage(m, v, rows, cols);
    return;
  }
  m.set_size(rows, cols, false);
  prefer_huge_pages(m);
}

// to := a copy of n elements at from, to sized to n first.
template <class T>
void assign_elements(itpp::Vec<T>& to, const T* from, int n) {
  size_for_overwrite(to, n);
  if (n > 0) std::memcpy(static_cast<void*>(to._data()), from, sizeof(T) * static_cast<std::size_t>(n));
}

template <class T>
void assign_copy(itpp::Vec<T>& to, const itpp::Vec<T>& from) {
  if (&to != &from) assign_elements(to, from._data(), from.size());
}
template <class T>
void assign_copy(itpp::Mat<T>& to, const itpp::Mat<T>& from) {
  if (&to == &from) return;
  size_for_overwrite(to, from.rows(), from.cols());
  std::size_t n = static_cast<std::size_t>(from.rows()) * from.cols();
  if (n > 0) std::memcpy(static_cast<void*>(to._data()), from._data(), sizeof(T) * n);
}

// Every element (i, j) of a rows x cols matrix as move(i * cols + j, i + rows * j): its position
// row after row, then column after column. Visited in square blocks: element by element down a
// column or along a row, one side would touch a new cache line and soon a new page every time.
template <class T, class Move>
void visit_transposed(int rows, int cols, Move&& move) {
  constexpr int block = 64 / sizeof(T) < 8 ? 8 : 64 / sizeof(T);
  for (int i0 = 0; i0 < rows; i0 += block)
    for (int j0 = 0; j0 < cols; j0 += block) {
      const int i1 = std::min(i0 + block, rows), j1 = std::min(j0 + block, cols);
      for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j)
          move(static_cast<std::size_t>(i) * cols + j, i + static_cast<std::size_t>(rows) * j);
    }
}

template <class T>
itpp::Vec<T> copy_of(const itpp::Vec<T>& v) {
  itpp::Vec<T> r;
  assign_copy(r, v);
  return r;
}
template <class T>
itpp::Mat<T> copy_of(const itpp::Mat<T>& m) {
  itpp::Mat<T> r;
  assign_copy(r, m);
  return r;
}

}  // namespace SCI

#endif
