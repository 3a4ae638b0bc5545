/*
 * Tests the guarded call layer by swapping the global block lookup for one that builds
 * faulty_block, a block that fails at the operation and in the way g_plan names. Each test sets
 * g_plan just before the call it aims at, captures what the sci_if_* entry or block wrapper
 * prints, and compares that output, the error record (flag, info, text) and any returned record
 * with exact expected values. The Guarded fixture saves and restores SCI::block_lookup and resets
 * g_plan, so replaced lookups and leftover plans never reach the next test. The final tests check
 * the error-record helpers and the trace stream directly.
 */
#include <gtest/gtest.h>

#include <itpp/base/itassert.h>

#include <malloc.h>

#include <algorithm>
#include <new>
#include <string>

#include "framework/guarded.h"
#include "tests/support/host.h"

using namespace test_host;

namespace {

// Each faulty_block operation a plan can target; none fails nowhere, and result_type fails in
// faulty_value::get_type, when the layer describes a returned value rather than inside a block
// call.
enum class op { none, construct, on_destroy, destruct, set, get, exec, gen, proc, result_type };
// The four ways a planned failure ends: an sci_exception or sim_exception, an IT++ error raised
// through it_error, or std::bad_alloc; only the first is expected to come back as a report
// carrying its code 7.
enum class fault { sci, sim, itpp, no_memory };

// A block that fails where a test tells it to, in the way the test names.
struct plan {
  // Defaulting to op::none makes plan{} a plan that never fires, which is how tests switch faults
  // off after the call they aim at.
  op where = op::none;
  fault how = fault::sci;
} g_plan;

// Block operations entered, to tell a refused argument from a refusal by the block.
int g_block_calls = 0;

// Called first in each faulty operation; it returns at once unless the plan names this operation,
// so one global plan drives every block and result in a test.
void maybe_fail(op here) {
  if (g_plan.where != here) return;
  switch (g_plan.how) {
    case fault::sci: throw sci_exception("faulty::op - refused", 7);
    case fault::sim: throw sim_exception("faulty model failed", 7);
    // The break keeps control from falling through into the bad_alloc case should it_error return.
    case fault::itpp: it_error("faulty IT++ call"); break;
    case fault::no_memory: throw std::bad_alloc();
  }
}

// A result whose description fails, to reach the var_to_struct steps. Its ballast makes a
// result that is never deleted show in the heap.
struct faulty_value : SCI::sci_var_int {
  // 512 doubles occupy 4096 bytes, far above the 16 KiB budget divided over the 1000 calls in
  // NoRoadThroughTheLayerKeepsValues.
  itpp::vec ballast = itpp::zeros(512);
  // The layer asks a result for its type when describing it, so failing here lets the block call
  // succeed and the failure land in the var_to_struct step instead.
  int get_type() const override {
    maybe_fail(op::result_type);
    return VAR_INT;
  }
};

// Every override passes through maybe_fail with its own op; set, gen and proc count the call and
// convert their arguments before that, so a refused conversion inside the block fails before any
// planned fault can.
struct faulty_block : SCI::sci_base {
  faulty_block() { maybe_fail(op::construct); }
  // noexcept(false) lets a planned throw leave the destructor instead of ending the program, which
  // DestroyFailures needs for its op::destruct rows.
  ~faulty_block() noexcept(false) override { maybe_fail(op::destruct); }
  void on_destroy() override { maybe_fail(op::on_destroy); }
  void set(int, SCI::sci_var* v) override {
    ++g_block_calls;
    // Converting to int is what refuses a complex value in
    // ConversionRefusedByTheBlockIsAStepTwoFailure, and what the leak test relies on when it
    // passes a 600-element vector.
    v->get_int();
    maybe_fail(op::set);
  }
  SCI::sci_var* get(int) override {
    maybe_fail(op::get);
    // The result is allocated here and handed to the caller; the values 5, 6 and 7 tell get, gen
    // and proc results apart.
    auto* r = new faulty_value;
    r->value = 5;
    return r;
  }
  void exec(int) override { maybe_fail(op::exec); }
  SCI::sci_var* gen(SCI::sci_var* ce) override {
    ++g_block_calls;
    // Reading the clock enable as bits is where BitConversionRefusedInsideTheBlockCall expects
    // values other than 0 or 1 to be refused.
    ce->get_bvec();
    maybe_fail(op::gen);
    auto* r = new faulty_value;
    r->value = 6;
    return r;
  }
  SCI::sci_var* proc(SCI::sci_var* ce, SCI::sci_var* x) override {
    ++g_block_calls;
    ce->get_bvec();
    x->get_vec();
    maybe_fail(op::proc);
    auto* r = new faulty_value;
    r->value = 7;
    return r;
  }
};

// The only code faulty_lookup answers; any other code, such as 2 in CreateFailures, gets no maker.
constexpr int kFaultyType = 1;

// A null maker is what the tests expect the layer to report as an unknown type.
SCI::block_maker faulty_lookup(int type) { return type == kFaultyType ? SCI::make_block<faulty_block> : nullptr; }

class Guarded : public ::testing::Test {
 protected:
  // The global lookup is saved before being replaced, and TearDown puts it back, because some
  // tests overwrite it again with their own lambdas.
  void SetUp() override {
    saved_ = SCI::block_lookup;
    SCI::block_lookup = faulty_lookup;
    g_plan = plan{};
  }
  void TearDown() override {
    g_plan = plan{};
    SCI::block_lookup = saved_;
  }
  SCI::block_maker (*saved_)(int);
};

// A valid three-bit clock enable and a three-element input used wherever a call should get good
// arguments.
const itpp::bvec kCe("1 0 1");
const itpp::vec kX("0.5 1 2");

// Lines a failure prints.
std::string dispatcher_line(const char* op_name) {
  // For "set" this yields "\n sci_set exception:faulty::op - refused:7\n", the line printed when
  // the block throws an sci_exception.
  return std::string("\n sci_") + op_name + " exception:faulty::op - refused:7\n";
}
// A context followed by the message and code 7; crash_line below gives a context alone, as printed
// for every other fault.
std::string layer_line(const char* context) { return std::string(context) + "faulty::op - refused:7\n"; }
std::string crash_line(const char* context) { return std::string(context) + "\n"; }

// One expected outcome of a block call: the printed output and the report's flag, info and text.
struct step_case {
  const char* name;
  op where;
  fault how;
  std::function<report(block&)> call;
  std::string printed;
  int flag, info;
  std::string text;
};

// Each block call failing in each of the four ways.
std::vector<step_case> block_call_cases() {
  // Each wrapper call receives a freshly made block, so the lambdas hold no state between cases.
  auto set = [](block& b) { return b.try_set(3, 1.0); };
  auto get = [](block& b) { return b.try_get(3); };
  auto exec = [](block& b) { return b.try_exec(1); };
  auto gen = [](block& b) { return b.try_gen(kCe); };
  auto proc = [](block& b) { return b.try_proc(kCe, kX); };
  const char* set_exc = "sci_if_set::sci_set(p_sci_base, param, p_sci_var) thrown sci_exception :";
  const char* set_crash = "sci_if_set::sci_set(p_sci_base, param, p_sci_var) CRASHED !!!";
  const char* get_exc = "sci_if_get::sci_get(p_sci_base, param) thrown sci_exception :";
  const char* get_crash = "sci_if_get::sci_get(p_sci_base, param) CRASHED !!!";
  const char* exec_exc = "sci_if_exec::sci_exec(p_sci_base, command) thrown sci_exception :";
  const char* exec_crash = "sci_if_exec::sci_exec(p_sci_base, command) CRASHED !!!";
  const char* gen_exc = "sci_if_gen::sci_gen(p_sci_base, p_sci_var_ce) thrown sci_exception :";
  const char* gen_crash = "sci_if_gen::sci_gen(p_sci_base, p_sci_var_ce) CRASHED !!!";
  const char* proc_exc = "sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) thrown sci_exception :";
  const char* proc_crash = "sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) CRASHED !!!";

  std::vector<step_case> cases;
  struct call_row {
    const char* name;
    op where;
    std::function<report(block&)> call;
    const char* exc;
    const char* crash;
    // The flag expected for an sci_exception from this call: 3 for exec and 2 for the others.
    int code;
  } rows[] = {
      {"set", op::set, set, set_exc, set_crash, 2},     {"get", op::get, get, get_exc, get_crash, 2},
      {"exec", op::exec, exec, exec_exc, exec_crash, 3}, {"gen", op::gen, gen, gen_exc, gen_crash, 2},
      {"proc", op::proc, proc, proc_exc, proc_crash, 2},
  };
  // Each of the five rows gives four cases, 20 in all: an sci fault prints the dispatcher and
  // layer lines with the row's flag and info 7, while the other three faults print only the crash
  // line with flag and info -1.
  for (const call_row& r : rows) {
    cases.push_back({r.name, r.where, fault::sci, r.call, dispatcher_line(r.name) + layer_line(r.exc), r.code, 7,
                     "faulty::op - refused"});
    for (fault f : {fault::sim, fault::itpp, fault::no_memory})
      cases.push_back({r.name, r.where, f, r.call, crash_line(r.crash), -1, -1, r.crash});
  }
  return cases;
}

// A new block per case, with the plan in force only around the call, so the block's destruction at
// the end of the iteration meets no planned fault.
TEST_F(Guarded, BlockCallFailures) {
  for (const step_case& c : block_call_cases()) {
    block b(kFaultyType);
    g_plan = {c.where, c.how};
    report r{};
    std::string printed = capture_stdout([&] { r = c.call(b); });
    g_plan = plan{};
    EXPECT_EQ(printed, c.printed) << c.name << " fault " << int(c.how);
    EXPECT_EQ(r.flag, c.flag) << c.name << " fault " << int(c.how);
    EXPECT_EQ(r.info, c.info) << c.name << " fault " << int(c.how);
    EXPECT_EQ(r.text, c.text) << c.name << " fault " << int(c.how);
  }
}

// For each failing operation, the failing entry must return a record with a null pointer, 0 rows
// and columns, and type 0.
TEST_F(Guarded, FailedCallsReturnTheAllZeroRecord) {
  block b(kFaultyType);
  host_value ce(kCe), x(kX);
  for (op where : {op::get, op::gen, op::proc, op::result_type}) {
    g_plan = {where, fault::sci};
    var_struct results[3];
    capture_stdout([&] {
      results[0] = sci_if_get(b.handle(), 3);
      results[1] = sci_if_gen(b.handle(), ce.record());
      results[2] = sci_if_proc(b.handle(), ce.record(), x.record());
    });
    for (var_struct& r : results) {
      // Under result_type all three calls fail, so none is skipped; under any other plan a
      // non-null result marks a call the plan did not hit, and it is deleted rather than checked.
      if (where != op::result_type && r.p_var) {  // the calls that did not fail here
        sci_if_delete_var(&r);
        continue;
      }
      EXPECT_EQ(r.p_var, nullptr);
      EXPECT_EQ(r.rows, 0);
      EXPECT_EQ(r.cols, 0);
      EXPECT_EQ(r.sci_type, 0);
#if defined(TANDREL_LAYOUT_SCILAB)
      EXPECT_EQ(r.data_re, nullptr);
      EXPECT_EQ(r.data_im, nullptr);
#endif
    }
  }
}

// A failure while describing a result is expected to give flag 5 and info 7 for an sci_exception,
// and the crash line with -1 and -1 for bad_alloc.
TEST_F(Guarded, ResultDescriptionFailures) {
  block b(kFaultyType);
  host_value ce(kCe), x(kX);
  struct {
    std::function<var_struct()> call;
    const char* exc;
    const char* crash;
  } rows[] = {
      {[&] { return sci_if_get(b.handle(), 3); }, "sci_if_get::var_to_struct(p_sci_var) thrown sci_exception :",
       "sci_if_get::var_to_struct(p_var) CRASHED !!!"},
      {[&] { return sci_if_gen(b.handle(), ce.record()); }, "sci_if_gen::var_to_struct(p_var) thrown sci_exception :",
       "sci_if_gen::var_to_struct(p_var) CRASHED !!!"},
      {[&] { return sci_if_proc(b.handle(), ce.record(), x.record()); },
       "sci_if_proc::var_to_struct(p_sci_var_y) thrown sci_exception :",
       "sci_if_proc::var_to_struct(p_sci_var_y) CRASHED !!!"},
  };
  for (auto& row : rows) {
    g_plan = {op::result_type, fault::sci};
    // Cleared before each call because a successful call leaves the record alone, so stale values
    // would otherwise pass as this call's report.
    clear_error_flag();
    std::string printed = capture_stdout([&] { row.call(); });
    EXPECT_EQ(printed, layer_line(row.exc));
    EXPECT_EQ(last_report().flag, 5);
    EXPECT_EQ(last_report().info, 7);

    g_plan = {op::result_type, fault::no_memory};
    clear_error_flag();
    printed = capture_stdout([&] { row.call(); });
    EXPECT_EQ(printed, crash_line(row.crash));
    EXPECT_EQ(last_report().flag, -1);
    EXPECT_EQ(last_report().info, -1);
    EXPECT_EQ(last_report().text, row.crash);
  }
  // The undescribed results were deleted: the sanitizer run shows no leak.
}

// Records the layer cannot convert must be refused before the block is reached. Unknown codes
// report the code as info, while a bad bit reports info -1 but still flag 5.
TEST_F(Guarded, ArgumentConversionFailures) {
  block b(kFaultyType);
  host_value good_ce(kCe), good_x(kX);
  // Records with type codes 99 and 98 that the layer does not know.
  host_value unknown = host_value::raw(99, 1, 1, {1});
  host_value other_unknown = host_value::raw(98, 1, 1, {1});
  // A bit-vector record whose third element is 2, which the conversion refuses.
  host_value bad_bits = host_value::raw(VAR_BVEC, 3, 1, {1, 0, 2});
  struct row {
    const char* name;
    std::function<void()> call;
    std::string printed;
    int flag, info;
    std::string text;
  } rows[] = {
      {"set, unknown code", [&] { sci_if_set(b.handle(), 3, unknown.record()); },
       "sci_if_set::create_var(p_s_v) thrown sci_exception :create_var - unknown type:99\n", 5, 99,
       "create_var - unknown type"},
      {"set, bad bit", [&] { sci_if_set(b.handle(), 3, bad_bits.record()); },
       "sci_if_set::create_var(p_s_v) CRASHED !!!\n", 5, -1, "sci_if_set::create_var(p_s_v) CRASHED !!!"},
      {"gen, unknown ce", [&] { sci_if_gen(b.handle(), unknown.record()); },
       "sci_if_gen::create_var(p_s_ce) thrown sci_exception :create_var - unknown type:99\n", 5, 99,
       "create_var - unknown type"},
      {"gen, bad bit", [&] { sci_if_gen(b.handle(), bad_bits.record()); },
       "sci_if_gen::create_var(p_s_ce) CRASHED !!!\n", 5, -1, "sci_if_gen::create_var(p_s_ce) CRASHED !!!"},
      {"proc, unknown ce", [&] { sci_if_proc(b.handle(), unknown.record(), good_x.record()); },
       "sci_if_proc::create_var(p_s_ce) thrown sci_exception :create_var - unknown type:99\n", 5, 99,
       "create_var - unknown type"},
      {"proc, bad bit ce", [&] { sci_if_proc(b.handle(), bad_bits.record(), good_x.record()); },
       "sci_if_proc::create_var(p_s_ce) CRASHED !!!\n", 5, -1, "sci_if_proc::create_var(p_s_ce) CRASHED !!!"},
      {"proc, unknown x", [&] { sci_if_proc(b.handle(), good_ce.record(), unknown.record()); },
       "sci_if_proc::create_var(p_s_x) thrown sci_exception :create_var - unknown type:99\n", 5, 99,
       "create_var - unknown type"},
      {"proc, bad bit x", [&] { sci_if_proc(b.handle(), good_ce.record(), bad_bits.record()); },
       "sci_if_proc::create_var(p_s_x) CRASHED !!!\n", 5, -1, "sci_if_proc::create_var(p_s_x) CRASHED !!!"},
      // Both refused: the clock enable is converted first, so its report is the one kept.
      {"proc, both unknown", [&] { sci_if_proc(b.handle(), other_unknown.record(), unknown.record()); },
       "sci_if_proc::create_var(p_s_ce) thrown sci_exception :create_var - unknown type:98\n", 5, 98,
       "create_var - unknown type"},
      {"proc, bad bit ce, unknown x", [&] { sci_if_proc(b.handle(), bad_bits.record(), unknown.record()); },
       "sci_if_proc::create_var(p_s_ce) CRASHED !!!\n", 5, -1, "sci_if_proc::create_var(p_s_ce) CRASHED !!!"},
      {"proc, unknown ce, bad bit x", [&] { sci_if_proc(b.handle(), other_unknown.record(), bad_bits.record()); },
       "sci_if_proc::create_var(p_s_ce) thrown sci_exception :create_var - unknown type:98\n", 5, 98,
       "create_var - unknown type"},
  };
  // set, gen and proc bump the counter before converting anything, so any nonzero count means the
  // block was entered.
  for (row& r : rows) {
    clear_error_flag();
    g_block_calls = 0;
    std::string printed = capture_stdout(r.call);
    EXPECT_EQ(g_block_calls, 0) << r.name << ": the block was called with a refused argument";
    EXPECT_EQ(printed, r.printed) << r.name;
    EXPECT_EQ(last_report().flag, r.flag) << r.name;
    EXPECT_EQ(last_report().info, r.info) << r.name;
    EXPECT_EQ(last_report().text, r.text) << r.name;
  }
}

// The block's own conversion refusing a complex value counts as a block-call failure: flag 2 like
// any set failure, with the exception's info 0.
TEST_F(Guarded, ConversionRefusedByTheBlockIsAStepTwoFailure) {
  block b(kFaultyType);
  report r{};
  std::string printed = capture_stdout([&] { r = b.try_set(3, std::complex<double>(1, 1)); });
  EXPECT_EQ(r.flag, 2);
  EXPECT_EQ(r.info, 0);
  EXPECT_EQ(r.text, "sci_var_complex::get_int() - cast not available");
  EXPECT_EQ(printed,
            "\n sci_set exception:sci_var_complex::get_int() - cast not available:0\n"
            "sci_if_set::sci_set(p_sci_base, param, p_sci_var) thrown sci_exception :"
            "sci_var_complex::get_int() - cast not available:0\n");
}

// A clock enable holding a value other than 0 or 1 is refused by the bit conversion inside
// the block call: the step's crash line, never a read of a bit that is no bit. Debian's IT++
// does not check integer data itself.
TEST_F(Guarded, BitConversionRefusedInsideTheBlockCall) {
  // Integer and real clock enables holding 2 or -1 must produce the step's crash line, flag -1 and
  // info -1, for both gen and proc.
  block b(kFaultyType);
  const char* gen_crash = "sci_if_gen::sci_gen(p_sci_base, p_sci_var_ce) CRASHED !!!";
  const char* proc_crash = "sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) CRASHED !!!";
  struct row {
    const char* name;
    std::function<report()> call;
    const char* crash;
  } rows[] = {
      {"gen, integer 2", [&] { return b.try_gen(itpp::ivec("1 2 0")); }, gen_crash},
      {"gen, integer -1", [&] { return b.try_gen(itpp::imat("1 -1")); }, gen_crash},
      {"gen, real 2.0", [&] { return b.try_gen(itpp::vec("0 2.0")); }, gen_crash},
      {"proc, integer 2", [&] { return b.try_proc(itpp::ivec("2"), kX); }, proc_crash},
  };
  for (row& r : rows) {
    report rep{};
    std::string printed = capture_stdout([&] { rep = r.call(); });
    EXPECT_EQ(printed, std::string(r.crash) + "\n") << r.name;
    EXPECT_EQ(rep.flag, -1) << r.name;
    EXPECT_EQ(rep.info, -1) << r.name;
    EXPECT_EQ(rep.text, r.crash) << r.name;
  }
}

// Codes 0, 42 and -1 are refused by the factory, 2 has no registered maker, and the last three
// rows build the faulty block but fail in its constructor. Every row expects a null handle.
TEST_F(Guarded, CreateFailures) {
  struct row {
    int type;
    op where;
    fault how;
    std::string printed;
    int flag, info;
    std::string text;
  } rows[] = {
      {0, op::none, fault::sci, "sci_if_create::sci_create() thrown sci_exception :sci_base::create - unknown type:0\n",
       1, 0, "sci_base::create - unknown type"},
      {42, op::none, fault::sci,
       "sci_if_create::sci_create() thrown sci_exception :sci_base::create - unknown type:42\n", 1, 42,
       "sci_base::create - unknown type"},
      {-1, op::none, fault::sci,
       "sci_if_create::sci_create() thrown sci_exception :sci_base::create - unknown type:-1\n", 1, -1,
       "sci_base::create - unknown type"},
      {2, op::none, fault::sci,  // a code whose block is not registered
       "sci_if_create::sci_create() thrown sci_exception :sci_base::create - unknown type:2\n", 1, 2,
       "sci_base::create - unknown type"},
      {kFaultyType, op::construct, fault::sci,
       "sci_if_create::sci_create() thrown sci_exception :faulty::op - refused:7\n", 1, 7, "faulty::op - refused"},
      {kFaultyType, op::construct, fault::no_memory, "sci_if_create::sci_create() CRASHED !!!\n", -1, -1,
       "sci_if_create::sci_create() CRASHED !!!"},
      {kFaultyType, op::construct, fault::itpp, "sci_if_create::sci_create() CRASHED !!!\n", -1, -1,
       "sci_if_create::sci_create() CRASHED !!!"},
  };
  for (row& r : rows) {
    g_plan = {r.where, r.how};
    clear_error_flag();
    // A non-null sentinel, so the check proves sci_if_create itself returned null.
    void* h = reinterpret_cast<void*>(1);
    std::string printed = capture_stdout([&] { h = sci_if_create(r.type); });
    EXPECT_EQ(h, nullptr) << r.type;
    EXPECT_EQ(printed, r.printed) << r.type;
    EXPECT_EQ(last_report().flag, r.flag) << r.type;
    EXPECT_EQ(last_report().info, r.info) << r.type;
    EXPECT_EQ(last_report().text, r.text) << r.type;
  }
}

// A failing on_destroy hook leaves the block alive, while any failure in its destructor is
// reported as flag 5 and info 0 with the same text, whatever was thrown; the block is gone in both
// destructor cases.
TEST_F(Guarded, DestroyFailures) {
  const char* exc = "sci_if_destroy::sci_destroy(p_sci_base) thrown sci_exception :";
  const char* crash = "sci_if_destroy::sci_destroy(p_sci_base) CRASHED !!!";
  struct row {
    op where;
    fault how;
    std::string printed;
    int flag, info;
    std::string text;
    bool block_survives;
  } rows[] = {
      {op::on_destroy, fault::sci, dispatcher_line("destroy") + layer_line(exc), 5, 7, "faulty::op - refused", true},
      {op::on_destroy, fault::sim, crash_line(crash), -1, -1, crash, true},
      {op::destruct, fault::sci,
       std::string(exc) + "sci_destroy <delete p> exception :0\n", 5, 0, "sci_destroy <delete p> exception ", false},
      {op::destruct, fault::itpp, std::string(exc) + "sci_destroy <delete p> exception :0\n", 5, 0,
       "sci_destroy <delete p> exception ", false},
  };
  for (row& r : rows) {
    clear_error_flag();
    void* h = sci_if_create(kFaultyType);
    ASSERT_NE(h, nullptr);
    // The plan is set only after creation, so the constructor does not fail.
    g_plan = {r.where, r.how};
    std::string printed = capture_stdout([&] { sci_if_destroy(h); });
    // Reset before the second destroy, so a surviving block is then destroyed without error and
    // flag 0 results.
    g_plan = plan{};
    EXPECT_EQ(printed, r.printed);
    EXPECT_EQ(last_report().flag, r.flag);
    EXPECT_EQ(last_report().info, r.info);
    EXPECT_EQ(last_report().text, r.text);
    // A block whose hook failed is still live and can be destroyed; one whose deletion was
    // attempted is gone, and its handle is refused from then on.
    clear_error_flag();
    capture_stdout([&] { sci_if_destroy(h); });
    EXPECT_EQ(last_report().flag, r.block_survives ? 0 : 5);
  }
}

// A null pointer, a destroyed block's handle and the address of an unrelated int must all be
// refused with info 0. The flag for each call matches that call's block-failure flag: 3 for exec,
// 5 for destroy and 2 for the rest.
TEST_F(Guarded, HandlesThatNameNoLiveBlockAreRefused) {
  void* stale = sci_if_create(kFaultyType);
  // Destroying the block right after creating it leaves a handle that names no live block.
  sci_if_destroy(stale);
  int foreign_object = 0;
  host_value ce(kCe), x(kX), v(1.0);
  for (void* h : {static_cast<void*>(nullptr), stale, static_cast<void*>(&foreign_object)}) {
    struct row {
      std::function<void()> call;
      std::string printed;
      int flag;
      std::string text;
    } rows[] = {
        {[&] { sci_if_set(h, 3, v.record()); },
         "sci_if_set::sci_set(p_sci_base, param, p_sci_var) thrown sci_exception :sci_if_set - unknown handle:0\n", 2,
         "sci_if_set - unknown handle"},
        {[&] { sci_if_get(h, 0); },
         "sci_if_get::sci_get(p_sci_base, param) thrown sci_exception :sci_if_get - unknown handle:0\n", 2,
         "sci_if_get - unknown handle"},
        {[&] { sci_if_exec(h, 1); },
         "sci_if_exec::sci_exec(p_sci_base, command) thrown sci_exception :sci_if_exec - unknown handle:0\n", 3,
         "sci_if_exec - unknown handle"},
        {[&] { sci_if_gen(h, ce.record()); },
         "sci_if_gen::sci_gen(p_sci_base, p_sci_var_ce) thrown sci_exception :sci_if_gen - unknown handle:0\n", 2,
         "sci_if_gen - unknown handle"},
        {[&] { sci_if_proc(h, ce.record(), x.record()); },
         "sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) thrown sci_exception :"
         "sci_if_proc - unknown handle:0\n",
         2, "sci_if_proc - unknown handle"},
        {[&] { sci_if_destroy(h); },
         "sci_if_destroy::sci_destroy(p_sci_base) thrown sci_exception :sci_if_destroy - unknown handle:0\n", 5,
         "sci_if_destroy - unknown handle"},
    };
    for (row& r : rows) {
      clear_error_flag();
      std::string printed = capture_stdout(r.call);
      EXPECT_EQ(printed, r.printed);
      EXPECT_EQ(last_report().flag, r.flag);
      EXPECT_EQ(last_report().info, 0);
      EXPECT_EQ(last_report().text, r.text);
    }
  }
}

// Copying an all-zero record fails on its type code 0 with flag -1. Deleting it prints nothing and
// leaves flag 0.
TEST_F(Guarded, CopyAndDeleteOfTheAllZeroRecord) {
  var_struct zero{};
  clear_error_flag();
  std::string printed = capture_stdout([&] { sci_if_copy_var(&zero); });
  EXPECT_EQ(printed, "sci_if_copy_var::push() thrown sci_exception :pop(p_s_v) - unknown type:0\n");
  EXPECT_EQ(last_report().flag, -1);
  EXPECT_EQ(last_report().info, 0);
  EXPECT_EQ(last_report().text, "pop(p_s_v) - unknown type");

  clear_error_flag();
  printed = capture_stdout([&] { sci_if_delete_var(&zero); });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(last_report().flag, 0);
}

// faulty_block::get ignores the parameter and returns int 5, which is described as a 1x1 VAR_INT.
// Deleting it nulls p_var, so the second delete finds nothing and reports nothing.
TEST_F(Guarded, SuccessfulResultAndDoubleDelete) {
  block b(kFaultyType);
  clear_error_flag();
  var_struct r = sci_if_get(b.handle(), SCI_TYPE);
  EXPECT_EQ(last_report().flag, 0);
  EXPECT_EQ(r.sci_type, VAR_INT);
  EXPECT_EQ(r.rows, 1);
  EXPECT_EQ(r.cols, 1);
  ASSERT_NE(r.p_var, nullptr);
  sci_if_delete_var(&r);
  EXPECT_EQ(r.p_var, nullptr);
  sci_if_delete_var(&r);
  EXPECT_EQ(last_report().flag, 0);
}

// After a failure, clearing resets only the flag, and a later success writes nothing. The info 7
// and text from the earlier failure therefore remain.
TEST_F(Guarded, SuccessLeavesTheErrorRecordAsTheAdapterLeftIt) {
  block b(kFaultyType);
  g_plan = {op::exec, fault::sci};
  capture_stdout([&] { b.try_exec(1); });
  g_plan = plan{};
  clear_error_flag();  // the adapter's part
  std::string printed = capture_stdout([&] { EXPECT_EQ(b.try_exec(1).flag, 0); });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(last_report().info, 7);
  EXPECT_EQ(last_report().text, "faulty::op - refused");

  // Without clearing, the flag stays too: the layer never writes on success.
  set_error_flag(3);
  var_struct r = sci_if_get(b.handle(), 0);
  EXPECT_EQ(sci_error_flag, 3);
  // The successful get's result still has to be deleted.
  sci_if_delete_var(&r);
}

// A block with no overrides, built for any code by the replaced lookup, so each call reaches the
// sci_base default and reports its text with info 0.
TEST_F(Guarded, BaseDefaultsAreReportedAsNotOverridden) {
  struct bare : SCI::sci_base {};
  SCI::block_lookup = [](int) -> SCI::block_maker { return SCI::make_block<bare>; };
  block b(5);
  struct row {
    std::function<report()> call;
    const char* text;
    const char* heading;
  } rows[] = {
      {[&] { return b.try_set(0, 1.0); }, "sci_base::set - should have been overriden", "set"},
      {[&] { return b.try_get(0); }, "sci_base::get - should have been overriden", "get"},
      {[&] { return b.try_exec(1); }, "sci_base::exec - should have been overriden", "exec"},
      {[&] { return b.try_gen(kCe); }, "sci_base::gen - should have been overriden", "gen"},
      {[&] { return b.try_proc(kCe, kX); }, "sci_base::proc - should have been overriden", "proc"},
  };
  for (row& r : rows) {
    report rep{};
    std::string printed = capture_stdout([&] { rep = r.call(); });
    EXPECT_EQ(rep.text, r.text);
    EXPECT_EQ(rep.info, 0);
    // rfind starting at position 0 matches only at the very start, so this checks that the output
    // begins with the dispatcher line.
    EXPECT_EQ(printed.rfind(std::string("\n sci_") + r.heading + " exception:" + r.text + ":0\n", 0), 0u) << printed;
  }
}

// Bytes the heap holds for the program, small blocks and mapped ones alike.
std::size_t heap_in_use() {
  // glibc's mallinfo2: uordblks counts bytes in use in the arena, and hblkhd counts bytes in
  // mmapped blocks.
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Every way a guarded call can end, repeated: argument values and results the call made are
// deleted on each road, so the heap does not grow with the number of calls.
TEST_F(Guarded, NoRoadThroughTheLayerKeepsValues) {
  block b(kFaultyType);
  // 600-element values make every conversion allocate, so a kept argument copy would stand out in
  // the heap.
  host_value ce(itpp::bvec(itpp::ones_b(600))), x(itpp::vec(itpp::ones(600))), v(itpp::vec(itpp::ones(600)));
  host_value unknown = host_value::raw(99, 1, 1, {1}), scalar(1.0);
  struct road {
    const char* name;
    op where;
    std::function<void()> call;
  } roads[] = {
      {"set refused by the block", op::set, [&] { sci_if_set(b.handle(), 3, v.record()); }},
      {"set refused in the block's conversion", op::none, [&] { sci_if_set(b.handle(), 3, v.record()); }},
      {"set", op::none, [&] { sci_if_set(b.handle(), 3, scalar.record()); }},
      {"get result undescribed", op::result_type, [&] { sci_if_get(b.handle(), 3); }},
      {"gen refused by the block", op::gen, [&] { sci_if_gen(b.handle(), ce.record()); }},
      {"gen result undescribed", op::result_type, [&] { sci_if_gen(b.handle(), ce.record()); }},
      {"proc refused by the block", op::proc, [&] { sci_if_proc(b.handle(), ce.record(), x.record()); }},
      {"proc input refused", op::none, [&] { sci_if_proc(b.handle(), ce.record(), unknown.record()); }},
      {"proc result undescribed", op::result_type, [&] { sci_if_proc(b.handle(), ce.record(), x.record()); }},
      {"get, then delete", op::none,
       [&] {
         var_struct r = sci_if_get(b.handle(), 3);
         sci_if_delete_var(&r);
       }},
      {"proc, then delete", op::none,
       [&] {
         var_struct r = sci_if_proc(b.handle(), ce.record(), x.record());
         sci_if_delete_var(&r);
       }},
  };
  // For each road, 20 warm-up calls come first, then 1000 measured calls. The 16 KiB limit, 16384
  // bytes, is below the 32000 bytes that 32 bytes kept per call would add.
  for (road& r : roads) {
    g_plan = {r.where, fault::sci};
    std::size_t before = 0, after = 0;
    capture_stdout([&] {
      for (int k = 0; k < 20; ++k) r.call();  // storage kept for reuse settles here
      before = heap_in_use();
      for (int k = 0; k < 1000; ++k) r.call();
      after = heap_in_use();
    });
    // Even the smallest value kept behind each time would add 1000 x 32 bytes.
    EXPECT_LT(after, before + 16 * 1024) << r.name;
  }
  // Cleared so the block's destruction at the end of the test meets no planned fault.
  g_plan = plan{};
}

// The factory builds codes 1 ... 41 only, whatever the lookup behind it would answer.
TEST_F(Guarded, FactoryRefusesCodesOutsideTheTable) {
  struct bare : SCI::sci_base {};
  SCI::block_lookup = [](int) -> SCI::block_maker { return SCI::make_block<bare>; };
  for (int type : {-1, 0, 42, 43}) {
    clear_error_flag();
    void* h = nullptr;
    capture_stdout([&] { h = sci_if_create(type); });
    EXPECT_EQ(h, nullptr) << type;
    EXPECT_EQ(last_report().flag, 1) << type;
    EXPECT_EQ(last_report().info, type) << type;
  }
  for (int type : {1, 41}) {
    clear_error_flag();
    void* h = sci_if_create(type);
    EXPECT_NE(h, nullptr) << type;
    EXPECT_EQ(last_report().flag, 0) << type;
    sci_if_destroy(h);
  }
}

// The error text holds at most 1023 characters plus its end mark. bounded_copy writes at most the
// given size, end mark included, so a size of 4 keeps 3 characters: "abcdef" becomes "abc" and
// bytes past the 4 keep their '#'.
TEST(ErrorRecord, LongTextsAreTruncated) {
  // Up to 1023 characters fit with their end mark; from 1024 on the text is cut there.
  for (std::size_t n : {1022, 1023, 1024, 2000}) {
    set_error_text(std::string(n, 'x').c_str());
    EXPECT_EQ(std::string(sci_error_text), std::string(std::min<std::size_t>(n, 1023), 'x')) << n;
  }
  // A buffer of 4 within a larger one: nothing past the 4 is ever written.
  for (const char* text : {"abcdef", "abcd", "abc", "ab", ""}) {
    char buffer[9] = "########";
    bounded_copy(buffer, 4, text);
    EXPECT_EQ(std::string(buffer), std::string(text).substr(0, 3)) << text;
    EXPECT_EQ(std::string(buffer + 4), "####") << text;
  }
  // Room for the end mark only.
  char one[3] = "##";
  // A size of 1 leaves room only for the end mark, so the text is emptied and the next byte is
  // untouched.
  bounded_copy(one, 1, "abc");
  EXPECT_EQ(std::string(one), "");
  EXPECT_EQ(one[1], '#');
  // No text at all leaves an empty one.
  char buffer[9] = "########";
  // A null source gives an empty text and writes nothing past the first byte.
  bounded_copy(buffer, 4, nullptr);
  EXPECT_EQ(std::string(buffer), "");
  EXPECT_EQ(std::string(buffer + 1), "#######");
}

// An exception report prints the context, the message, ':' and the info, then records the given
// flag, the info and the message. sci_exception("boom") carries info 0. A crash report prints the
// context alone, with info -1 and the context as text.
TEST(ErrorRecord, ReportRoutines) {
  std::string printed = capture_stdout([] { sci_if_report_exception("ctx :", sci_exception("boom"), 2); });
  EXPECT_EQ(printed, "ctx :boom:0\n");
  EXPECT_EQ(last_report().flag, 2);
  EXPECT_EQ(last_report().info, 0);
  EXPECT_EQ(last_report().text, "boom");
  printed = capture_stdout([] { sci_if_report_exception("ctx :", sci_exception("neg", -12), 1); });
  EXPECT_EQ(printed, "ctx :neg:-12\n");
  printed = capture_stdout([] { sci_if_report_crash("step CRASHED !!!", 5); });
  EXPECT_EQ(printed, "step CRASHED !!!\n");
  EXPECT_EQ(last_report().flag, 5);
  EXPECT_EQ(last_report().info, -1);
  EXPECT_EQ(last_report().text, "step CRASHED !!!");
}

// Level 0 writes nothing, while level 3 writes every item with no separator added: 2.5 runs into
// true printed as 1, then 1+2i, "[1 2]" and "[[1 0]]".
TEST(TraceStream, WritesOnlyWhenEnabled) {
  auto write_all = [](int on) {
    return capture_stdout([on] {
      trace_stream(on) << 1 << " " << 2.5 << true << std::complex<double>(1, 2) << itpp::vec("1 2")
                       << itpp::bmat("1 0") << std::endl;
    });
  };
  EXPECT_EQ(write_all(0), "");
  EXPECT_EQ(write_all(3), "1 2.511+2i[1 2][[1 0]]\n");
}

}  // namespace
