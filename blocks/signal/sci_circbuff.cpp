/*
 * Defines the one host wrapper shared by the real and complex circular buffers, and instantiates
 * it for both. The sample type T comes from the model's get_output. Overloads of read_value and
 * new_value pick the host conversion for T or for a vector of T. get reports state or takes
 * samples through the model's get, peek and peek_reverse. gen passes a clock vector to generate,
 * and proc passes a clock matrix to process.
 */
#include "blocks/signal/sci_circbuff.h"

#include "framework/wrapper_support.h"

namespace SCI {

namespace {

// Reading and returning samples of either twin's type.
void read_value(sci_var* v, double& out) { out = v->get_double(); }
void read_value(sci_var* v, std::complex<double>& out) { out = v->get_complex(); }
void read_value(sci_var* v, itpp::vec& out) { out = v->get_vec(); }
void read_value(sci_var* v, itpp::cvec& out) { out = v->get_cvec(); }
sci_var* new_value(double v) { return new_double(v); }
sci_var* new_value(std::complex<double> v) { return new_complex(v); }
sci_var* new_value(const itpp::vec& v) { return new_vec(v); }
sci_var* new_value(const itpp::cvec& v) { return new_cvec(v); }

// A return type alone cannot select an overload, so read passes an out-parameter whose type picks
// the right read_value.
template <class V>
V read(sci_var* v) {
  V out;
  read_value(v, out);
  return out;
}

}  // namespace

template <class Model, int Type, class Texts>
void sci_sample_buffer<Model, Type, Texts>::set(int param, sci_var* v) {
  using T = decltype(this->get_output());
  switch (param) {
    case SCI_SIZE: return this->set_size(v->get_int());
    case SCI_OUTPUT: return this->set_output(read<T>(v));
    case SCI_VEC: return this->put(read<itpp::Vec<T>>(v));
    case SCI_SINGLETON: return this->put(read<T>(v));
    default: refuse_code(Texts::set);
  }
}

template <class Model, int Type, class Texts>
sci_var* sci_sample_buffer<Model, Type, Texts>::get(int param) {
  using T = decltype(this->get_output());
  itpp::Vec<T> samples;
  switch (param) {
    case SCI_TYPE: return new_int(Type);
    case SCI_SIZE: return new_int(this->get_size());
    case SCI_OUTPUT: return new_value(this->get_output());
    // The call is qualified because the wrapper's own get(int) hides every get inherited from the
    // model.
    case SCI_VEC: this->Model::get(samples, -1); return new_value(samples);
    case SCI_PEEK_VEC: this->peek(samples, -1); return new_value(samples);
    case SCI_PEEK_REV_VEC: this->peek_reverse(samples, -1); return new_value(samples);
    case SCI_N_OF_ELEM: return new_int(this->nrof_elements());
    case SCI_SINGLETON: return new_value(this->Model::get());
    default: refuse_code(Texts::get);
  }
}

template <class Model, int Type, class Texts>
void sci_sample_buffer<Model, Type, Texts>::exec(int) {
  refuse_code(Texts::exec);
}

template <class Model, int Type, class Texts>
sci_var* sci_sample_buffer<Model, Type, Texts>::gen(sci_var* ce) {
  return new_value(this->generate(ce->get_bvec()));
}

template <class Model, int Type, class Texts>
sci_var* sci_sample_buffer<Model, Type, Texts>::proc(sci_var* ce, sci_var* x) {
  using T = decltype(this->get_output());
  // proc takes a two-column clock matrix, while gen takes a clock vector.
  const itpp::bmat ceio = ce->get_bmat();
  const itpp::Vec<T> xs = read<itpp::Vec<T>>(x);
  return new_value(this->process(ceio, xs));
}

// These explicit instantiations emit the member definitions above for the two classes the header
// declares.
template class sci_sample_buffer<SIM::circbuff, SCI_BLOCK_CIRCBUFF, sci_circbuff_texts>;
template class sci_sample_buffer<SIM::circbuff_x, SCI_BLOCK_CIRCBUFF_X, sci_circbuff_x_texts>;

}  // namespace SCI
