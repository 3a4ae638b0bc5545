// Blocks clocked by a two-column ceio: with two faults in one call, the first check in order
// is the one reported. Reading the clock enable comes before reading the input, reading both
// before any shape check, and the column check before the length check.
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <string>

#include "blocks/signal/circbuff.h"
#include "blocks/signal/src.h"
#include "blocks/signal/tedg.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"

using cplx = std::complex<double>;
using test_host::block;
using test_host::host_value;

namespace {

struct two_faults {
  const char* name;
  int type;
  std::function<host_value()> ce, x;
  const char* text;  // the getter's refusal the host must see
};

}  // namespace

TEST(ClockedIoOrder, ClockEnableThenInputThenShapes) {
  const itpp::bmat one_column = itpp::zeros_b(3, 1);
  const two_faults cases[] = {
      // Neither argument can be read: the clock enable is reported.
      {"circbuff", SCI_BLOCK_CIRCBUFF, [] { return host_value(itpp::cvec("1 2")); },
       [] { return host_value(itpp::cvec("1 2")); }, "sci_var_cvec::get_bmat() - cast not available"},
      {"circbuff_x", SCI_BLOCK_CIRCBUFF_X, [] { return host_value(cplx(1, 0)); },
       [] { return host_value(itpp::vec("1")); }, "sci_var_complex::get_bmat() - cast not available"},
      {"src", SCI_BLOCK_SRC, [] { return host_value(itpp::cvec("1")); },
       [] { return host_value(itpp::cmat("1 0")); }, "sci_var_cvec::get_bmat() - cast not available"},
      {"src_x", SCI_BLOCK_SRC_X, [] { return host_value(cplx(1, 0)); },
       [] { return host_value(itpp::mat("1 0")); }, "sci_var_complex::get_bmat() - cast not available"},
      {"tedg_x", SCI_BLOCK_TEDG_X, [] { return host_value(itpp::cmat("1 1")); },
       [] { return host_value(itpp::vec("1")); }, "sci_var_cmat::get_bmat() - cast not available"},
      // A ceio of one column and an input of the wrong kind: the input's reading fails first.
      {"circbuff shape", SCI_BLOCK_CIRCBUFF, [&] { return host_value(one_column); },
       [] { return host_value(itpp::cvec("1 2 3 4")); }, "sci_var_cvec::get_vec() - cast not available"},
      {"circbuff_x shape", SCI_BLOCK_CIRCBUFF_X, [&] { return host_value(one_column); },
       [] { return host_value(itpp::vec("1 2 3 4")); }, "sci_var_vec::get_cvec() - cast not available"},
      {"src shape", SCI_BLOCK_SRC, [&] { return host_value(one_column); },
       [] { return host_value(itpp::cmat("1 0 0")); }, "sci_var_cmat::get_mat() - cast not available"},
      {"src_x shape", SCI_BLOCK_SRC_X, [&] { return host_value(one_column); },
       [] { return host_value(itpp::mat("1 0 0")); }, "sci_var_mat::get_cmat() - cast not available"},
      {"tedg_x shape", SCI_BLOCK_TEDG_X, [&] { return host_value(one_column); },
       [] { return host_value(itpp::vec("1 2 3 4")); }, "sci_var_vec::get_cvec() - cast not available"},
  };
  for (const two_faults& c : cases) {
    SCOPED_TRACE(c.name);
    block b(c.type);
    const test_host::report r = b.try_proc(c.ce(), c.x());
    EXPECT_EQ(r.flag, 2);
    EXPECT_EQ(r.info, 0);
    EXPECT_EQ(r.text, c.text);
  }
}

TEST(ClockedIoOrder, ColumnsBeforeLength) {
  // A ceio of one column against an input of the wrong length: the column check speaks.
  const itpp::bmat one_column = itpp::zeros_b(3, 1);
  const struct {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { SIM::circbuff().process(one_column, itpp::zeros(4)); }, "circbuff::process - ceio.cols() <> 2 "},
      {[&] { SIM::circbuff_x().process(one_column, itpp::zeros_c(4)); }, "circbuff_x::process - ceio.cols() <> 2 "},
      {[&] { SIM::tedg_x().process(one_column, itpp::zeros_c(4)); }, "tedg_x::process - ceio.cols() <> 2 "},
      {[&] { SIM::src().process(one_column, itpp::zeros(4, 1)); }, "src::process - ceio.cols() <> 2 "},
      {[&] { SIM::src_x().process(one_column, itpp::zeros_c(4, 1)); }, "src_x::process - ceio.cols() <> 2 "},
  };
  for (const auto& c : cases) test_host::expect_sim(c.call, c.text, 1);
}

TEST(ClockedIoOrder, UnknownCodesBeforeAnyReading) {
  // Values none of these blocks could read: the unknown code is still what is reported.
  const struct {
    int type;
    const char* set_text;
  } blocks[] = {{SCI_BLOCK_CIRCBUFF, "sci_circbuff::set - unknown param"},
                {SCI_BLOCK_CIRCBUFF_X, "sci_circbuff_x::set - unknown param"},
                {SCI_BLOCK_SRC, "sci_src::set - unknown param"},
                {SCI_BLOCK_SRC_X, "sci_src_x::set - unknown param"},
                {SCI_BLOCK_TEDG_X, "sci_tedg_x::set - unknown param"},
                {SCI_BLOCK_CASDEC_X, "sci_casdec_x::set - unknown param"}};
  const std::function<host_value()> unreadable[] = {
      [] { return host_value(itpp::cmat("1 2; 3 4")); },
      [] { return host_value(itpp::bmat("1 0; 0 1")); },
      [] { return host_value(itpp::mat()); },
  };
  for (const auto& k : blocks)
    for (const auto& value : unreadable) {
      SCOPED_TRACE(k.set_text);
      block b(k.type);
      const test_host::report r = b.try_set(SCI_PEEK_VEC, value());
      EXPECT_EQ(r.flag, 2);
      EXPECT_EQ(r.info, 0);
      EXPECT_EQ(r.text, k.set_text);
    }
}
