// Conventions every block type keeps: its type code, its refusals of unknown codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/support/host.h"

using namespace test_host;

namespace {

struct block_names {
  int type;
  const char* name;          // the wrapper's name in its messages
  const char* exec_refusal;  // text of a refused command
  const char* get_name;      // name in the get refusal, where it differs
};

const block_names kBlocks[] = {
    {1, "sci_fir", nullptr, nullptr},          {2, "sci_fir_x", nullptr, nullptr},
    {3, "sci_lfsr", nullptr, nullptr},         {4, "sci_counter", nullptr, nullptr},
    {5, "sci_lsr", nullptr, nullptr},          {6, "sci_bert", nullptr, nullptr},
    {7, "sci_qam_mod", nullptr, nullptr},      {8, "sci_qam_dem", nullptr, nullptr},
    {9, "sci_bin2int", nullptr, nullptr},      {10, "sci_int2bin", nullptr, nullptr},
    {11, "sci_rms", "rms::exec - unknown command", nullptr},
    {12, "sci_rms_x", "rms_x::exec - unknown command", nullptr},
    {13, "sci_wgn", "wgn::exec - unknown command", nullptr},
    {14, "sci_wgn_x", "wgn_x::exec - unknown command", nullptr},
    {15, "sci_fir_up", nullptr, nullptr},      {16, "sci_fir_up_x", nullptr, nullptr},
    {17, "sci_amp", nullptr, nullptr},         {18, "sci_amp_x", nullptr, nullptr},
    {19, "sci_mix", nullptr, nullptr},         {20, "sci_mix_x", nullptr, nullptr},
    {21, "sci_nco", nullptr, "sci_ncon"},      {22, "sci_vco", nullptr, nullptr},
    {23, "sci_ejp", nullptr, nullptr},         {24, "sci_ap2iq", nullptr, nullptr},
    {25, "sci_iq2ap", nullptr, nullptr},       {26, "sci_circbuff", nullptr, nullptr},
    {27, "sci_circbuff_x", nullptr, nullptr},  {28, "sci_psk_mod", nullptr, nullptr},
    {29, "sci_psk_dem", nullptr, nullptr},
    {30, "sci_src", "src::exec - unknown command", nullptr},
    {31, "sci_src_x", "src_x::exec - unknown command", nullptr},
    {32, "sci_casdec_x", nullptr, nullptr},    {33, "sci_cofdm_mod", nullptr, nullptr},
    {34, "sci_cofdm_dem", nullptr, nullptr},   {35, "sci_cofdm_map", nullptr, nullptr},
    {36, "sci_cofdm_demap", nullptr, nullptr}, {37, "sci_cofdm_sel", nullptr, nullptr},
    {38, "sci_binbuff", nullptr, nullptr},     {39, "sci_pam_mod", nullptr, nullptr},
    {40, "sci_pam_dem", nullptr, nullptr},     {41, "sci_tedg_x", nullptr, nullptr},
};

class EveryBlock : public ::testing::TestWithParam<block_names> {};

// Values no block reads as a parameter: a block that converted before it looked at the code
// would report the conversion instead of the unknown code.
std::vector<host_value> unreadable_values() {
  return {host_value(1.0), host_value(itpp::cmat("1+1i 2; 3 4-2i")), host_value(itpp::bmat("1 0; 0 1")),
          host_value(itpp::mat())};
}
const char* const kValueNames[] = {"real scalar", "complex matrix", "boolean matrix", "empty matrix"};

TEST_P(EveryBlock, AnswersItsTypeAndRefusesUnknownCodes) {
  const block_names& b = GetParam();
  block blk(b.type);

  auto type = blk.get(0);
  EXPECT_EQ(type->get_type(), VAR_INT);
  EXPECT_EQ(type->get_int(), b.type);

  const std::string set_text = std::string(b.name) + "::set - unknown param";
  const std::string get_text = std::string(b.get_name ? b.get_name : b.name) + "::get - unknown param";
  // The tester reports the refused code as info everywhere, the polar/I-Q converters in get.
  const bool set_info_is_code = b.type == SCI_BLOCK_BERT;
  const bool get_info_is_code = set_info_is_code || b.type == SCI_BLOCK_AP2IQ || b.type == SCI_BLOCK_IQ2AP;

  const std::vector<host_value> values = unreadable_values();
  for (int code : {0, 6, 49})
    for (std::size_t v = 0; v < values.size(); ++v) {
      report r{};
      capture_stdout([&] { r = blk.try_set(code, values[v]); });
      EXPECT_EQ(r.flag, 2) << "set " << code << ", " << kValueNames[v];
      EXPECT_EQ(r.text, set_text) << "set " << code << ", " << kValueNames[v];
      EXPECT_EQ(r.info, set_info_is_code ? code : 0) << "set " << code << ", " << kValueNames[v];
    }
  for (int code : {6, 49}) {
    report r{};
    capture_stdout([&] { r = blk.try_get(code); });
    EXPECT_EQ(r.flag, 2) << "get " << code;
    EXPECT_EQ(r.text, get_text) << "get " << code;
    EXPECT_EQ(r.info, get_info_is_code ? code : 0) << "get " << code;
  }
  if (b.type != SCI_BLOCK_BERT) {
    report r{};
    capture_stdout([&] { r = blk.try_exec(2); });
    EXPECT_EQ(r.flag, 3);
    EXPECT_EQ(r.info, 0);
    EXPECT_EQ(r.text, b.exec_refusal ? std::string(b.exec_refusal) : std::string(b.name) + "::exec - unknown command");
  }
  // None of the refusals changed the block's answer to its type.
  EXPECT_EQ(blk.get(0)->get_int(), b.type);
}

// Which blocks accept each parameter code in set and in get, and each command in exec.
using types = std::set<int>;
types all_but(types out) {
  types r;
  for (int t = 1; t <= SCI_BLOCK_TYPE_COUNT; ++t)
    if (!out.count(t)) r.insert(t);
  return r;
}
const types kFirs = {1, 2, 15, 16};
const types kModems = {7, 8, 28, 29, 39, 40};
const types kBuffers = {26, 27, 38};
const types kMappers = {35, 36};

struct code_acceptance {
  int code;
  types set_by, get_by;
};

std::vector<code_acceptance> parameter_table() {
  types sized = {7, 8, 28, 29, 39, 40, 11, 12, 26, 27, 38, 30, 31};
  types sized_get = sized;
  sized_get.insert(kFirs.begin(), kFirs.end());
  types state = {1, 2, 15, 16, 4, 3, 5};
  types state_get = state;
  state_get.insert(6);
  types scaled = kModems;
  scaled.insert({33, 34});
  return {
      {0, {}, all_but({})},
      {1, sized, sized_get},
      {2, all_but({4, 32, 35, 36, 37}), all_but({4, 32, 37})},
      {3, state, state_get},
      {4, {1, 2, 15, 16, 32}, kFirs},
      {5, {4, 21}, {4, 21}},
      {6, {}, {}},
      {7, {3, 5, 6, 10, 9, 38}, {3, 5, 6, 10, 9, 38}},
      {8, {3, 5}, {3, 5}},
      {9, {3, 6}, {}},
      {10, {5, 6}, {5, 6, 3}},
      {11, {6}, {6}},
      {12, {6}, {6}},
      {13, {6}, {}},
      {14, {}, {6}},
      {15, {}, {6}},
      {16, {}, {6}},
      {17, scaled, scaled},
      {18, {9, 10}, {9, 10}},
      {19, {13, 14}, {13, 14}},
      {20, {13, 14}, {13, 14}},
      {21, {17, 18}, {17, 18}},
      {22, {17, 18}, {17, 18}},
      {23, {21, 22}, {21, 22}},
      {24, kBuffers, kBuffers},
      {25, {}, kBuffers},
      {26, {}, kBuffers},
      {27, {}, kBuffers},
      {28, {30, 31}, {30, 31}},
      {29, {32}, {}},
      {30, {33, 34, 35, 36, 37}, {33, 34}},
      {31, {33, 34}, {33, 34}},
      {32, kMappers, {}},
      {33, kMappers, {}},
      {34, kMappers, {}},
      {35, kMappers, {}},
      {36, kMappers, {}},
      {37, {37}, {}},
      {38, {35}, {36}},
      {39, {35}, {36}},
      {40, {33, 36, 37}, {33, 34, 35}},
      {41, {34}, {33, 34}},
      {42, {}, {37}},
      {43, {3}, {3}},
      {44, {3, 6}, {3, 6}},
      {45, kBuffers, kBuffers},
      {46, {32}, {}},
      {47, {41}, {41}},
      {48, {41}, {41}},
      {49, {}, {}},
  };
}

// The record keeps the last failure's text after a success: look at the flag first.
bool refused(const report& r, const std::string& text) { return r.flag != 0 && r.text == text; }

// An accepted code may still fail (a value of the wrong kind, a field not yet set); only the
// unknown-code refusal tells that the block does not know it.
TEST_P(EveryBlock, AcceptsExactlyItsParameterCodes) {
  const block_names& b = GetParam();
  const std::string set_text = std::string(b.name) + "::set - unknown param";
  const std::string get_text = std::string(b.get_name ? b.get_name : b.name) + "::get - unknown param";
  for (const code_acceptance& c : parameter_table()) {
    block blk(b.type);
    report r{};
    capture_stdout([&] { r = blk.try_get(c.code); });
    EXPECT_EQ(refused(r, get_text), !c.get_by.count(b.type)) << "get " << c.code << ": " << r.text;
    capture_stdout([&] { r = blk.try_set(c.code, 1.0); });
    EXPECT_EQ(refused(r, set_text), !c.set_by.count(b.type)) << "set " << c.code << ": " << r.text;
  }
}

TEST_P(EveryBlock, AcceptsExactlyItsCommands) {
  const block_names& b = GetParam();
  const types resettable = {1, 2, 15, 16, 32, 3, 4, 5, 6};
  const std::string refusal =
      b.exec_refusal ? std::string(b.exec_refusal) : std::string(b.name) + "::exec - unknown command";
  // Literal numbers: the codes are part of the host interface, whatever the names say.
  for (int command : {0, 1, 2, 3, 4}) {
    const bool accepted = (command == 1 && resettable.count(b.type)) || (b.type == SCI_BLOCK_BERT && command >= 1 && command <= 3);
    block blk(b.type);
    report r{};
    capture_stdout([&] { r = blk.try_exec(command); });
    EXPECT_EQ(refused(r, refusal), !accepted) << "exec " << command << ": " << r.text;
  }
}

// The streaming operation a block does not have keeps the base default.
TEST_P(EveryBlock, StreamsOnlyThroughItsOwnOperations) {
  const block_names& b = GetParam();
  const types generators = {3, 4, 13, 14, 26, 27, 38};
  const types processors = all_but({3, 4, 13, 14});
  block blk(b.type);
  report r{};
  capture_stdout([&] { r = blk.try_gen(itpp::bvec()); });
  EXPECT_EQ(refused(r, "sci_base::gen - should have been overriden"), !generators.count(b.type)) << r.text;
  capture_stdout([&] { r = blk.try_proc(itpp::bvec(), itpp::vec()); });
  EXPECT_EQ(refused(r, "sci_base::proc - should have been overriden"), !processors.count(b.type)) << r.text;
}

// Creating and destroying a block is silent and reports nothing.
TEST_P(EveryBlock, LivesAndDiesQuietly) {
  const int type = GetParam().type;
  clear_error_flag();
  void* h = nullptr;
  std::string printed = capture_stdout([&] {
    h = sci_if_create(type);
    sci_if_destroy(h);
  });
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(last_report().flag, 0);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, EveryBlock, ::testing::ValuesIn(kBlocks),
                         [](const ::testing::TestParamInfo<block_names>& info) {
                           return std::string(info.param.name + 4);
                         });

}  // namespace
