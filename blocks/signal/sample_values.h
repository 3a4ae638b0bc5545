/*
 * Maps a sample type to the sci_var getter that reads it (read_as) and to the constructor that
 * builds a result (new_value). A wrapper template written once for T therefore reads and returns
 * doubles or complex values, as its twin needs. read_as has no general definition, so any type
 * other than the listed ones fails to link.
 */
#ifndef TANDREL_BLOCKS_SIGNAL_SAMPLE_VALUES_H
#define TANDREL_BLOCKS_SIGNAL_SAMPLE_VALUES_H

// Argument reading and result building chosen by sample type, so the real and complex twins
// of a block share one wrapper template.

#include <complex>
#include <utility>

#include "framework/values.h"

namespace SCI {

template <class T>
T read_as(const sci_var& v);
template <>
inline double read_as<double>(const sci_var& v) { return v.get_double(); }
template <>
inline std::complex<double> read_as<std::complex<double>>(const sci_var& v) { return v.get_complex(); }
template <>
inline itpp::vec read_as<itpp::vec>(const sci_var& v) { return v.get_vec(); }
template <>
inline itpp::cvec read_as<itpp::cvec>(const sci_var& v) { return v.get_cvec(); }
template <>
inline itpp::bvec read_as<itpp::bvec>(const sci_var& v) { return v.get_bvec(); }
template <>
inline itpp::bmat read_as<itpp::bmat>(const sci_var& v) { return v.get_bmat(); }

inline sci_var* new_value(double v) { return new_double(v); }
inline sci_var* new_value(std::complex<double> v) { return new_complex(v); }
inline sci_var* new_value(const itpp::vec& v) { return new_vec(v); }
inline sci_var* new_value(const itpp::cvec& v) { return new_cvec(v); }
// The rvalue overloads hand the vector to the constructor with std::move, and overload resolution
// picks them for temporaries such as a process result.
inline sci_var* new_value(itpp::vec&& v) { return new_vec(std::move(v)); }
inline sci_var* new_value(itpp::cvec&& v) { return new_cvec(std::move(v)); }

}  // namespace SCI

#endif
