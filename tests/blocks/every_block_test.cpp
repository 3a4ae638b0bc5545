// Conventions every block type keeps: its type code, its refusals of unknown codes.
#include <gtest/gtest.h>

#include <string>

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

TEST_P(EveryBlock, AnswersItsTypeAndRefusesUnknownCodes) {
  const block_names& b = GetParam();
  block blk(b.type);

  auto type = blk.get(SCI_TYPE);
  EXPECT_EQ(type->get_type(), VAR_INT);
  EXPECT_EQ(type->get_int(), b.type);

  const std::string set_text = std::string(b.name) + "::set - unknown param";
  const std::string get_text = std::string(b.get_name ? b.get_name : b.name) + "::get - unknown param";
  // The tester reports the refused code as info everywhere, the polar/I-Q converters in get.
  const bool set_info_is_code = b.type == SCI_BLOCK_BERT;
  const bool get_info_is_code = set_info_is_code || b.type == SCI_BLOCK_AP2IQ || b.type == SCI_BLOCK_IQ2AP;

  for (int code : {0, 6, 49}) {
    report r{};
    capture_stdout([&] { r = blk.try_set(code, 1.0); });
    EXPECT_EQ(r.flag, 2) << "set " << code;
    EXPECT_EQ(r.text, set_text) << "set " << code;
    EXPECT_EQ(r.info, set_info_is_code ? code : 0) << "set " << code;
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
    capture_stdout([&] { r = blk.try_exec(SCI_SYNC); });
    EXPECT_EQ(r.flag, 3);
    EXPECT_EQ(r.info, 0);
    EXPECT_EQ(r.text, b.exec_refusal ? std::string(b.exec_refusal) : std::string(b.name) + "::exec - unknown command");
  }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, EveryBlock, ::testing::ValuesIn(kBlocks),
                         [](const ::testing::TestParamInfo<block_names>& info) {
                           return std::string(info.param.name + 4);
                         });

}  // namespace
