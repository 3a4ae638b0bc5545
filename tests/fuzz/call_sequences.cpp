#include "tests/fuzz/call_sequences.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <sstream>

#include "blocks/comm/bit_storage.h"
#include "tests/support/runnable.h"

namespace fuzz {

using test_host::host_value;
using test_host::seen_value;

namespace {

enum class op { setup, set, get, exec, gen, proc };

// One guarded call, kept so that it can be run again on a fresh block.
struct call {
  op kind;
  int code = 0;
  std::shared_ptr<host_value> a, b;
  std::string text;
  const test_host::runnable* setup = nullptr;
};

// What a host saw from one call.
struct outcome {
  int flag = 0;
  bool has_value = false;
  seen_value value;
};

// A size a host gives (a capacity, a symbol or register length, a transform size) asks a block
// for storage, and every later call may copy it or make rows of it. Sizes up to 2^31-1 are
// honoured or refused by the blocks as memory allows, but AddressSanitizer ends the process on
// an allocation it cannot make; so generated sizes stay at or below kMostCount, which keeps a
// block's storage and any one result (at most 3000 rows) under 1 GiB in either build. The huge
// sizes have tests of their own.
constexpr int kMostCount = 1 << 12;

bool is_size_code(int code) {
  return code == SCI_SIZE || code == SCI_SYMBOL_SIZE || code == SCI_LENGTH || code == SCI_COFDM_NFFT ||
         code == SCI_COFDM_CP;
}

// The bit blocks' allocation limit, lowered below kMostCount: a bit store of a larger size is
// refused as on a host short of memory, so that the refusal path is taken too.
constexpr long long kMostBits = kMostCount / 2;

const int kValueCodes[] = {VAR_DOUBLE, VAR_VEC, VAR_MAT,  VAR_COMPLEX, VAR_CVEC, VAR_CMAT,
                           VAR_INT,    VAR_IVEC, VAR_IMAT, VAR_BOOL,    VAR_BVEC, VAR_BMAT};

class generator {
 public:
  explicit generator(unsigned seed) : g_(seed) {}

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(g_); }
  unsigned next_seed() { return static_cast<unsigned>(g_()); }

  double element(int code) {
    const int family = code & ~3;
    if (family == 32) return chance(0.95) ? uniform(0, 1) : uniform(-1, 2);
    static const double kSpecial[] = {0.0,
                                      1.0,
                                      -1.0,
                                      2.0,
                                      0.5,
                                      -0.5,
                                      3.0,
                                      7.0,
                                      16.0,
                                      255.0,
                                      -5.0,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      1e308,
                                      -1e308,
                                      2147483647.0,
                                      -2147483648.0,
                                      1e-300};
    if (family == 16 && chance(0.7)) return uniform(-3, 20);
    if (chance(0.5)) return kSpecial[uniform(0, sizeof kSpecial / sizeof kSpecial[0] - 1)];
    return std::uniform_real_distribution<double>(-4.0, 4.0)(g_);
  }

  int length() {
    const int r = uniform(0, 99);
    if (r < 70) return uniform(0, 8);
    if (r < 97) return uniform(9, 64);
    return uniform(65, 3000);
  }

  // A record of any kind and shape; now and then one the layer must refuse. A size keeps its
  // elements at or below kMostCount.
  std::shared_ptr<host_value> value(std::string& text, bool size = false) {
    const int r = uniform(0, 99);
    if (r < 2) {
      const int code = chance(0.5) ? uniform(-2, 40) : uniform(std::numeric_limits<int>::min(), -3);
      text = "record of unknown code " + std::to_string(code);
      return std::make_shared<host_value>(host_value::raw(code, 1, 1, {1.0}, {0.0}));
    }
    const int code = kValueCodes[uniform(0, 11)];
    int rows = 1, cols = 1;
    if (code % 4 == 1) {
      rows = length();
      if (chance(0.2)) std::swap(rows, cols);
    } else if (code % 4 == 2) {
      switch (uniform(0, 4)) {
        case 0: rows = cols = 0; break;
        case 1: rows = 1, cols = length(); break;
        case 2: rows = length(), cols = 1; break;
        case 3: rows = length(), cols = 2; break;
        default: rows = uniform(0, 12), cols = uniform(0, 12); break;
      }
    }
    if (r < 4) {
      text = "record " + std::to_string(code) + " with rows -" + std::to_string(rows + 1);
      return std::make_shared<host_value>(host_value::raw(code, -(rows + 1), cols, {}));
    }
    if (r < 6 && rows * cols > 0) {
      text = "record " + std::to_string(code) + " " + std::to_string(rows) + "x" + std::to_string(cols) +
             " without data";
      return std::make_shared<host_value>(host_value::raw(code, rows, cols, {}));
    }
    std::vector<double> re, im;
    for (int k = 0; k < rows * cols; ++k) {
      re.push_back(element(code));
      im.push_back(element(code));
      if (size && re.back() > kMostCount) re.back() = kMostCount;
    }
    std::ostringstream os;
    os << "code " << code << " " << rows << "x" << cols;
    if (rows * cols > 0 && rows * cols <= 4) {
      os << " [";
      for (double x : re) os << " " << x;
      os << " ]";
    }
    text = os.str();
    return std::make_shared<host_value>(host_value::raw(code, rows, cols, re, im));
  }

 private:
  std::mt19937 g_;
};

bool all_zero(const var_struct& r) {
  const var_struct zero{};
  return std::memcmp(&r, &zero, sizeof r) == 0;
}

long elements(const var_struct& r) { return r.rows > 0 && r.cols > 0 ? static_cast<long>(r.rows) * r.cols : 0; }

// Whether element k of a clock enable reads as an enabled clock. A value that no bit
// conversion accepts counts as enabled: it settles nothing either.
bool clock_enabled(const host_value& ce, long k) { return !(std::trunc(ce.element(static_cast<std::size_t>(k))) == 0.0); }

// Whether the bit conversion takes every element of an integer or real clock enable: it
// truncates toward zero and accepts only 0 and 1 (a NaN is no bit either).
bool clock_readable(host_value& ce) {
  const int code = ce.record()->sci_type;
  if (code < VAR_DOUBLE || code > VAR_IMAT || (code > VAR_MAT && code < VAR_INT)) return true;
  for (long k = 0, n = elements(*ce.record()); k < n; ++k) {
    const double x = ce.element(static_cast<std::size_t>(k));
    if (!(x > -1.0 && x < 2.0)) return false;
  }
  return true;
}

bool first_clock_enabled(host_value& ce) { return elements(*ce.record()) > 0 && clock_enabled(ce, 0); }

bool any_clock_enabled(host_value& ce) {
  for (long k = 0, n = elements(*ce.record()); k < n; ++k)
    if (clock_enabled(ce, k)) return true;
  return false;
}

class sequence {
 public:
  sequence(int type, unsigned seed) : type_(type), seed_(seed), gen_(seed * 1009u + type) {
    for (const test_host::runnable& r : test_host::runnable_types())
      if (r.type == type) runnables_.push_back(&r);
    random_ = runnables_.front()->random;
  }

  run_stats run(int steps) {
    handle_ = create();
    for (int k = 0; k < steps && handle_; ++k) step();
    destroy(handle_);
    return std::move(stats_);
  }

 private:
  // Noise sources draw from one generator: their values agree only in shape.
  bool same(const outcome& x, const outcome& y) const {
    if (x.flag != y.flag || x.has_value != y.has_value) return false;
    return random_ ? x.value.same_shape(y.value) : x.value == y.value;
  }

  void found(const std::string& what) {
    ++findings_here_;
    if (findings_here_ > 3) return;  // one fault tends to repeat: the first few say it
    std::vector<std::string> texts;
    for (const call& c : log_) texts.push_back(c.text);
    stats_.findings.push_back({seed_, type_, what, texts});
  }

  void* create() {
    test_host::clear_error_flag();
    void* h = sci_if_create(type_);
    ++stats_.calls;
    if ((h == nullptr) != (sci_error_flag != 0)) found("create: handle and flag disagree");
    history_.clear();
    rows_ran_since_change_ = false;
    log_.clear();
    log_.push_back({op::get, 0, nullptr, nullptr, "create(" + std::to_string(type_) + ")"});
    if (h && gen_.chance(0.8)) {
      const test_host::runnable& r = *runnables_[gen_.uniform(0, runnables_.size() - 1)];
      call c{op::setup, 0, nullptr, nullptr, "setup as for " + r.name, &r};
      log_.push_back(c);
      if (perform(h, c).flag != 0) found("the setup that makes the block runnable failed");
      history_.push_back(c);
    }
    return h;
  }

  void destroy(void* h) {
    if (!h) return;
    test_host::clear_error_flag();
    sci_if_destroy(h);
    ++stats_.calls;
    if (sci_error_flag != 0) found("destroy of a live block failed");
  }

  outcome perform(void* h, const call& c) {
    outcome o;
    test_host::clear_error_flag();
    var_struct r{};
    bool returns = true;
    switch (c.kind) {
      case op::setup: {
        test_host::block b(test_host::block::adopt, h);
        try {
          c.setup->setup(b);
        } catch (const test_host::call_failed& e) {
          o.flag = e.rep.flag;
        }
        return o;
      }
      case op::set: sci_if_set(h, c.code, c.a->record()), returns = false; break;
      case op::exec: sci_if_exec(h, c.code), returns = false; break;
      case op::get: r = sci_if_get(h, c.code); break;
      case op::gen: r = sci_if_gen(h, c.a->record()); break;
      case op::proc: r = sci_if_proc(h, c.a->record(), c.b->record()); break;
    }
    ++stats_.calls;
    o.flag = sci_error_flag;
    if (!returns) return o;
    if (o.flag != 0) {
      if (!all_zero(r)) found("failed call returned a record that is not all zero");
      // A host that copies or deletes it anyway gets nothing written and nothing freed.
      sci_if_copy_var(&r);
      sci_if_delete_var(&r);
      return o;
    }
    if (!r.p_var || r.rows < 0 || r.cols < 0) {
      found("successful call returned no value or a negative size");
      return o;
    }
    if ((r.sci_type % 4 == 0 && (r.rows != 1 || r.cols != 1)) || (r.sci_type % 4 == 1 && r.cols != 1)) {
      found("result shape does not fit its kind");
    }
    o.has_value = true;
    try {
      o.value = test_host::seen(*test_host::fetch(r));
    } catch (const test_host::call_failed& e) {
      found(std::string("copying a successful result failed: ") + e.what());
    }
    return o;
  }

  call random_call() {
    call c;
    const int r = gen_.uniform(0, 99);
    const test_host::runnable& run = *runnables_[gen_.uniform(0, runnables_.size() - 1)];
    if (r < 30) {
      c.kind = op::set;
      c.code = gen_.chance(0.9) ? gen_.uniform(0, 49) : gen_.uniform(-100, 1000);
      std::string v;
      c.a = gen_.value(v, is_size_code(c.code));
      c.text = "set(" + std::to_string(c.code) + ", " + v + ")";
    } else if (r < 45) {
      c.kind = op::get;
      c.code = gen_.chance(0.9) ? gen_.uniform(0, 49) : gen_.uniform(-100, 1000);
      c.text = "get(" + std::to_string(c.code) + ")";
    } else if (r < 50) {
      c.kind = op::exec;
      c.code = gen_.uniform(-1, 4);
      c.text = "exec(" + std::to_string(c.code) + ")";
    } else if (r < 80) {
      // A chunk the block can take: n clocks of its own kinds.
      c.kind = run.op == test_host::stream_op::gen ? op::gen : op::proc;
      const int n = gen_.uniform(0, 12);
      const unsigned s = gen_.next_seed() % 100000;
      c.a = std::make_shared<host_value>(test_host::clocks(run, n, s));
      c.b = std::make_shared<host_value>(run.input(n, s + 1));
      c.text = (c.kind == op::gen ? "gen(" : "proc(") + std::to_string(n) + " valid clocks, seed " +
               std::to_string(s) + ")";
      if (n > 0 && gen_.chance(0.1)) {
        // The same chunk with its clocks as integers, one of them 2: everything but the clock
        // enable's bit conversion would pass, so the block must refuse it before any row.
        const var_struct& ce = *c.a->record();
        std::vector<double> spoiled;
        for (long k = 0, e = elements(ce); k < e; ++k) spoiled.push_back(c.a->element(static_cast<std::size_t>(k)));
        const int at = gen_.uniform(0, static_cast<int>(spoiled.size()) - 1);
        spoiled[static_cast<std::size_t>(at)] = 2.0;
        c.a = std::make_shared<host_value>(host_value::raw(ce.sci_type - VAR_BOOL + VAR_INT, ce.rows, ce.cols, spoiled));
        c.text.insert(c.text.size() - 1, ", integer clock " + std::to_string(at) + " set to 2");
      }
    } else {
      c.kind = gen_.chance(0.5) ? op::gen : op::proc;
      std::string ce, x;
      c.a = gen_.value(ce);
      c.b = gen_.value(x);
      c.text = c.kind == op::gen ? "gen(" + ce + ")" : "proc(" + ce + ", " + x + ")";
    }
    return c;
  }

  // A fresh block given the calls of `calls`, then c: what c gives there.
  outcome fresh_outcome(const std::vector<call>& calls, const call& c) {
    void* h = sci_if_create(type_);
    for (const call& earlier : calls) perform(h, earlier);
    outcome o = perform(h, c);
    sci_if_destroy(h);
    return o;
  }

  // Whether a refused call may already have changed the block, so that a fresh block must be
  // given it too. Only a model's or IT++'s refusal (flag -1) can: a record the layer refuses
  // (5), a value of a kind the block cannot read and an unknown code (2) change nothing. Nor
  // does a clock enable the bit conversion refuses (flag -1 too): every gen and proc reads its
  // clock enable before anything else, so such a call must leave the block as it was.
  bool leaves_changes(const call& c, int flag) {
    if (flag != -1) return false;
    switch (c.kind) {
      case op::set: return keeps_refused_value(c.code);
      // The selector's computed read builds its held output entry by entry.
      case op::get: return type_ == SCI_BLOCK_COFDM_SEL && c.code == SCI_COFDM_SELECTED;
      case op::gen: return type_ == SCI_BLOCK_BINBUFF && clock_readable(*c.a) && failed_at_a_row(c);
      case op::proc: return proc_keeps_rows() && clock_readable(*c.a) && failed_at_a_row(c);
      default: return false;
    }
  }

  // Setters that keep what they were given, or part of it, when they refuse: a size IT++
  // refused stays the block's size; the mapper's carrier row may be cleared or partly written
  // by data symbols or pilots it cannot place.
  bool keeps_refused_value(int code) const {
    switch (type_) {
      case SCI_BLOCK_QAM_MOD: case SCI_BLOCK_QAM_DEM: case SCI_BLOCK_PSK_MOD:
      case SCI_BLOCK_PSK_DEM: case SCI_BLOCK_PAM_MOD: case SCI_BLOCK_PAM_DEM:
        return code == SCI_SIZE;
      case SCI_BLOCK_COFDM_MOD: case SCI_BLOCK_COFDM_DEM:
        return code == SCI_COFDM_NFFT || code == SCI_COFDM_CP;
      case SCI_BLOCK_COFDM_MAP:
        return code == SCI_COFDM_NFFT || code == SCI_COFDM_QAM_SIZE || code == SCI_COFDM_DATA ||
               code == SCI_COFDM_PILOTS;
      case SCI_BLOCK_COFDM_DEMAP:
        return code == SCI_COFDM_NFFT || code == SCI_COFDM_QAM_SIZE;
      case SCI_BLOCK_COFDM_SEL:
        return code == SCI_COFDM_NFFT;
      default:
        return false;
    }
  }

  // Blocks whose rows before a failing one stay in effect, and the failing row's first steps:
  // a modulator's held output (an index past the constellation), the tester's registers and
  // counts, the buffers' stored samples and bits (a short read has taken its bits out), the
  // OFDM blocks' stored input (a row is stored before its transform or carrier access fails),
  // the mapper's carrier row, iq2ap's held output (written before an index check fails).
  bool proc_keeps_rows() const {
    switch (type_) {
      case SCI_BLOCK_QAM_MOD: case SCI_BLOCK_PSK_MOD: case SCI_BLOCK_PAM_MOD:
      case SCI_BLOCK_BERT: case SCI_BLOCK_IQ2AP: case SCI_BLOCK_CIRCBUFF: case SCI_BLOCK_CIRCBUFF_X:
      case SCI_BLOCK_BINBUFF: case SCI_BLOCK_COFDM_MOD: case SCI_BLOCK_COFDM_DEM: case SCI_BLOCK_COFDM_MAP:
      case SCI_BLOCK_COFDM_DEMAP: case SCI_BLOCK_COFDM_SEL:
        return true;
      default:
        return false;
    }
  }

  // Blocks whose disabled row fails when the held output has another length than a result row
  // or no value yet; such a row can only come before the call's first enabled one.
  bool disabled_row_can_fail() const {
    switch (type_) {
      case SCI_BLOCK_BERT: case SCI_BLOCK_IQ2AP: case SCI_BLOCK_COFDM_MOD: case SCI_BLOCK_COFDM_DEM:
      case SCI_BLOCK_COFDM_MAP: case SCI_BLOCK_COFDM_DEMAP: case SCI_BLOCK_COFDM_SEL:
        return true;
      default:
        return false;
    }
  }

  // A refused gen or proc failed at a row, after the checks that come before the rows, when the
  // same call with every clock disabled gets past them on a block with the same history. Where a
  // disabled row can fail on the held output, a refusal of that call settles nothing for a call
  // whose first clock is enabled (it never meets such a row), unless an enabled row has run
  // since anything else changed the block: the held output then fits a result row.
  bool failed_at_a_row(const call& c) {
    const var_struct& ce = *c.a->record();
    const std::vector<double> zeros(static_cast<std::size_t>(elements(ce)), 0.0);
    call quiet = c;
    quiet.a = std::make_shared<host_value>(host_value::raw(ce.sci_type, ce.rows, ce.cols, zeros, zeros));
    if (fresh_outcome(history_, quiet).flag == 0) return true;
    return disabled_row_can_fail() && !rows_ran_since_change_ && first_clock_enabled(*c.a);
  }

  void step() {
    const int r = gen_.uniform(0, 99);
    if (r < 2) {
      // A destroyed handle and an address that names no block are refused, not followed.
      void* old = handle_;
      destroy(old);
      log_.push_back({op::get, 0, nullptr, nullptr, "destroy"});
      int not_a_block = 0;
      for (void* h : {old, static_cast<void*>(&not_a_block), static_cast<void*>(nullptr)}) {
        call c{op::get, SCI_TYPE, nullptr, nullptr, "get(SCI_TYPE) on a dead handle"};
        if (perform(h, c).flag == 0 && h != old) found("a handle that names no block was accepted");
      }
      handle_ = create();
      return;
    }
    call c = random_call();
    log_.push_back(c);
    const outcome got = perform(handle_, c);
    if (got.flag != 0) {
      log_.back().text += " -> refused, flag " + std::to_string(got.flag);
      failed_since_check_ = true;
      if (leaves_changes(c, got.flag)) {
        history_.push_back(c);
        rows_ran_since_change_ = false;
      }
      // A refusing block still answers.
      call t{op::get, SCI_TYPE, nullptr, nullptr, "get(SCI_TYPE)"};
      const outcome type = perform(handle_, t);
      if (type.flag != 0 || !type.has_value || type.value.bits.size() != 2)
        found("the block stopped answering get(SCI_TYPE) after a refusal");
      return;
    }
    if (failed_since_check_ && (c.kind == op::get || c.kind == op::gen || c.kind == op::proc)) {
      failed_since_check_ = false;
      const outcome fresh = fresh_outcome(history_, c);
      if (!same(got, fresh))
        found("after a refusal the block gives what a fresh block with the same history does not");
    }
    history_.push_back(c);
    if (c.kind != op::gen && c.kind != op::proc)
      rows_ran_since_change_ = false;
    else if (any_clock_enabled(*c.a))
      rows_ran_since_change_ = true;
  }

  int type_;
  unsigned seed_;
  generator gen_;
  std::vector<const test_host::runnable*> runnables_;
  bool random_ = false;
  void* handle_ = nullptr;
  std::vector<call> history_;  // since create: the successful calls and the refusals that may leave changes
  std::vector<call> log_;      // every call since create
  bool failed_since_check_ = false;
  bool rows_ran_since_change_ = false;  // an enabled row ran since the last other change
  int findings_here_ = 0;
  run_stats stats_;
};

}  // namespace

std::string describe(const finding& f) {
  std::ostringstream os;
  os << "seed " << f.seed << ", type " << f.type << ": " << f.what << "\n  calls:";
  const std::size_t from = f.calls.size() > 40 ? f.calls.size() - 40 : 0;
  if (from) os << "\n    ... " << from << " earlier calls";
  for (std::size_t k = from; k < f.calls.size(); ++k) os << "\n    " << f.calls[k];
  return os.str();
}

run_stats run_sequence(int type, unsigned seed, int steps) {
  struct bounded_bits {
    bounded_bits() { SIM::bit_allocation_limit = kMostBits; }
    ~bounded_bits() { SIM::bit_allocation_limit = LLONG_MAX; }
  } bounded;
  return sequence(type, seed).run(steps);
}

}  // namespace fuzz
