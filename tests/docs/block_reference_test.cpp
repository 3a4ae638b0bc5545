// The block reference (docs/blocks.md) against the library: every block type is probed through
// the guarded layer for the parameter and command codes it accepts, the kind and value `get`
// gives on a new block, and each answer is compared with the section's tables. A row that is
// wrong or missing fails here, so the reference cannot drift from the code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/codes.h"
#include "tests/support/host.h"
#include "tests/support/runnable.h"

namespace {

using test_host::block;
using test_host::flat_value;
using test_host::flatten;
using test_host::report;
using cplx = std::complex<double>;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::vector<std::string> table_cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string t = trim(line);
  if (t.size() < 2 || t.front() != '|' || t.back() != '|') return cells;
  std::stringstream s(t.substr(1, t.size() - 2));
  std::string cell;
  while (std::getline(s, cell, '|')) cells.push_back(trim(cell));
  return cells;
}

bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

struct param_row {
  std::string name;
  bool set = false, get = false;
  std::string value, dflt;
};

// A row of a section's call table.
struct call_row {
  std::string clock_enable, x, yields;
};

struct section {
  std::string name;
  int count = 0;  // how many sections claim the type
  std::map<std::string, call_row> calls;  // by operation: gen, proc
  std::string text;                       // the section's prose and tables, for the checks on wording
  std::map<int, param_row> params;
  std::map<int, std::string> commands;
  bool commands_none = false;
  std::vector<std::string> faults;  // malformed rows
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  return lines;
}

// The body rows of the first table after the line at index from, up to the next heading.
std::vector<std::vector<std::string>> table_after(const std::vector<std::string>& lines, std::size_t from) {
  std::vector<std::vector<std::string>> rows;
  std::size_t i = from + 1;
  while (i < lines.size() && table_cells(lines[i]).empty() && !starts_with(lines[i], "#")) ++i;
  for (int k = 0; i < lines.size(); ++i, ++k) {
    const auto cells = table_cells(lines[i]);
    if (cells.empty()) break;
    if (k >= 2) rows.push_back(cells);  // after the header and the separator
  }
  return rows;
}

std::map<int, section> parse_reference(const std::string& text) {
  const std::vector<std::string> lines = lines_of(text);
  const std::regex heading(R"(^## (\S+) \(type (\d+)\)\s*$)");
  std::map<int, section> out;
  section* cur = nullptr;
  bool in_code = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (starts_with(trim(l), "```")) in_code = !in_code;
    if (in_code) continue;
    if (cur) cur->text += l + "\n";
    std::smatch m;
    if (std::regex_match(l, m, heading)) {
      cur = &out[std::stoi(m[2])];
      cur->name = m[1];
      ++cur->count;
    } else if (starts_with(l, "## ")) {
      cur = nullptr;
    } else if (cur && cur->calls.empty() && starts_with(trim(l), "| call |")) {
      for (const auto& r : table_after(lines, i - 1))
        if (r.size() == 4) cur->calls[r[0]] = {r[1], r[2], r[3]};
    } else if (cur && trim(l) == "### Parameters") {
      for (const auto& r : table_after(lines, i)) {
        if (r.size() != 8) {
          cur->faults.push_back("parameter row of " + std::to_string(r.size()) + " cells: " + r[0]);
          continue;
        }
        param_row p;
        p.name = r[1];
        p.name.erase(std::remove(p.name.begin(), p.name.end(), '`'), p.name.end());
        p.set = r[2] == "yes";
        p.get = r[3] == "yes";
        if ((!r[2].empty() && !p.set) || (!r[3].empty() && !p.get))
          cur->faults.push_back("set/get cells must be `yes` or empty: " + r[0]);
        p.value = r[4];
        p.dflt = r[5];
        const int code = std::atoi(r[0].c_str());
        if (cur->params.count(code)) cur->faults.push_back("two rows for code " + r[0]);
        cur->params[code] = p;
      }
    } else if (cur && trim(l) == "### Commands") {
      std::size_t j = i + 1;
      while (j < lines.size() && trim(lines[j]).empty()) ++j;
      if (j < lines.size() && trim(lines[j]) == "None.") {
        cur->commands_none = true;
      } else {
        for (const auto& r : table_after(lines, i)) {
          std::string name = r.size() > 1 ? r[1] : "";
          name.erase(std::remove(name.begin(), name.end(), '`'), name.end());
          cur->commands[std::atoi(r[0].c_str())] = name;
        }
      }
    }
  }
  return out;
}

// Names of the parameter and command codes, from the header scripts and the host module read.
std::map<int, std::string> code_names(const std::string& header, const std::string& from, const std::string& to) {
  const auto a = header.find(from), b = header.find(to, a);
  const std::string part = header.substr(a, b == std::string::npos ? std::string::npos : b - a);
  std::map<int, std::string> names;
  const std::regex entry(R"((SCI_\w+) = (\d+),)");
  for (std::sregex_iterator it(part.begin(), part.end(), entry), end; it != end; ++it)
    names[std::stoi((*it)[2])] = (*it)[1];
  return names;
}

// The kind a value column names: "<family> <shape>", as a value type code.
int kind_code(const std::string& value) {
  static const std::map<std::string, int> families{{"real", VAR_DOUBLE}, {"complex", VAR_COMPLEX},
                                                   {"integer", VAR_INT}, {"boolean", VAR_BOOL}};
  static const std::map<std::string, int> shapes{{"scalar", 0}, {"vector", 1}, {"matrix", 2}};
  std::stringstream s(value);
  std::string family, shape;
  s >> family >> shape;
  while (!shape.empty() && !std::isalpha(static_cast<unsigned char>(shape.back()))) shape.pop_back();
  if (!families.count(family) || !shapes.count(shape)) return -1;
  return families.at(family) + shapes.at(shape);
}

// A literal default: a number (real, or complex as a+bj), a list of numbers, or a list of rows.
class literal_parser {
 public:
  explicit literal_parser(const std::string& s) : s_(s) {}

  bool parse(flat_value& out) {
    skip();
    if (peek() == '[') {
      ++i_;
      skip();
      if (peek() == ']') {
        ++i_;
        out.shape = 1;
        return done();
      }
      if (peek() == '[') {
        out.shape = 2;
        while (true) {
          std::vector<cplx> row;
          if (!expect('[') || !numbers(row, ']')) return false;
          if (out.rows > 0 && static_cast<int>(row.size()) != out.cols) return false;
          out.cols = static_cast<int>(row.size());
          ++out.rows;
          out.elems.insert(out.elems.end(), row.begin(), row.end());
          skip();
          if (peek() == ',') { ++i_; skip(); continue; }
          return expect(']') && done();
        }
      }
      out.shape = 1;
      if (!numbers(out.elems, ']')) return false;
      out.rows = static_cast<int>(out.elems.size());
      out.cols = 1;
      return done();
    }
    cplx z;
    if (!number(z)) return false;
    out.shape = 0;
    out.elems.push_back(z);
    return done();
  }

 private:
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  void skip() { while (i_ < s_.size() && s_[i_] == ' ') ++i_; }
  bool done() { skip(); return i_ == s_.size(); }
  bool expect(char c) {
    skip();
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  bool real(double& x) {
    const char* begin = s_.c_str() + i_;
    char* end = nullptr;
    x = std::strtod(begin, &end);
    if (end == begin) return false;
    i_ += static_cast<std::size_t>(end - begin);
    return true;
  }
  bool number(cplx& z) {
    skip();
    double a = 0;
    if (!real(a)) return false;
    if (peek() == 'j') {
      ++i_;
      z = cplx(0, a);
      return true;
    }
    if (peek() == '+' || peek() == '-') {
      double b = 0;
      if (!real(b) || peek() != 'j') return false;
      ++i_;
      z = cplx(a, b);
      return true;
    }
    z = cplx(a, 0);
    return true;
  }
  bool numbers(std::vector<cplx>& out, char close) {
    while (true) {
      cplx z;
      if (!number(z)) return false;
      out.push_back(z);
      skip();
      if (peek() == ',') { ++i_; continue; }
      return expect(close);
    }
  }

  std::string s_;
  std::size_t i_ = 0;
};

std::string describe(const flat_value& f) {
  std::ostringstream s;
  s << (f.shape == 0 ? "scalar" : f.shape == 1 ? "vector" : "matrix") << " " << f.rows << "x" << f.cols << " [";
  for (std::size_t i = 0; i < f.elems.size() && i < 12; ++i) s << (i ? ", " : "") << f.elems[i];
  s << (f.elems.size() > 12 ? ", ...]" : "]");
  return s.str();
}

bool same_value(const flat_value& doc, const flat_value& got) {
  if (doc.elems.empty() && got.elems.empty()) return got.shape != 0 && doc.shape != 0;
  if (doc.shape != got.shape || doc.elems != got.elems) return false;
  return doc.shape != 2 || (doc.rows == got.rows && doc.cols == got.cols);
}

bool refused_as_unknown(const report& r, int flag, const char* ending) {
  const std::string e(ending);
  return r.flag == flag && r.text.size() >= e.size() && r.text.compare(r.text.size() - e.size(), e.size(), e) == 0;
}

const std::string& reference_text() {
  // TANDREL_REFERENCE names another file to check, e.g. a draft of some sections.
  static const char* other = std::getenv("TANDREL_REFERENCE");
  static const std::string text = read_file(other ? other : TANDREL_REFERENCE_PATH);
  return text;
}

const std::map<int, section>& reference() {
  static const std::map<int, section> ref = parse_reference(reference_text());
  return ref;
}

// The general text's table of blocks whose unknown-code texts or info differ from the
// patterns "sci_<block>::set - unknown param" and the like: by block name and call.
struct unknown_answer {
  std::string text;
  bool code_as_info = false;
};
std::map<std::pair<std::string, std::string>, unknown_answer> unknown_code_exceptions(const std::string& text,
                                                                                      std::vector<std::string>& faults) {
  const std::vector<std::string> lines = lines_of(text);
  std::map<std::pair<std::string, std::string>, unknown_answer> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!starts_with(lines[i], "**Unknown codes.**")) continue;
    for (const auto& r : table_after(lines, i)) {
      std::string call = r.size() == 4 ? r[1] : "";
      call.erase(std::remove(call.begin(), call.end(), '`'), call.end());
      const bool quoted = r.size() == 4 && r[2].size() > 2 && r[2].front() == '"' && r[2].back() == '"';
      if (!quoted || (call != "set" && call != "get" && call != "exec") || (r[3] != "0" && r[3] != "the code")) {
        faults.push_back("unknown-code row: " + (r.empty() ? std::string() : r[0]));
        continue;
      }
      out[{r[0], call}] = {r[2].substr(1, r[2].size() - 2), r[3] == "the code"};
    }
    return out;
  }
  faults.push_back("no **Unknown codes.** paragraph");
  return out;
}

std::string collapse_spaces(const std::string& t) {
  std::stringstream in(t);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

const std::string& codes_header() {
  static const std::string h = read_file(TANDREL_CODES_PATH);
  return h;
}

TEST(BlockReference, OneSectionPerBlockType) {
  ASSERT_FALSE(reference().empty()) << "no block section in " << TANDREL_REFERENCE_PATH;
  for (int type = 1; type <= SCI_BLOCK_TYPE_COUNT; ++type) {
    const auto it = reference().find(type);
    if (it == reference().end()) {
      ADD_FAILURE() << "no section \"## <name> (type " << type << ")\"";
      continue;
    }
    EXPECT_EQ(it->second.count, 1) << it->second.name;
    EXPECT_TRUE(it->second.faults.empty()) << it->second.name << ": " << it->second.faults.front();
  }
  for (const auto& [type, s] : reference())
    EXPECT_TRUE(type >= 1 && type <= SCI_BLOCK_TYPE_COUNT) << s.name << " names type " << type;
}

class ProbedBlock : public ::testing::TestWithParam<int> {
 protected:
  const section& doc() {
    const auto it = reference().find(GetParam());
    if (it == reference().end()) throw std::runtime_error("no section");
    return it->second;
  }
  std::string who() { return doc().name + " (type " + std::to_string(GetParam()) + ")"; }
};

// Codes probed: a little past both ends of the numbering.
constexpr int first_code = -1, last_code = 50;

// What a new block answers to one code; the guarded layer's report lines are not shown
// (gtest prints to the same stdout, so checks run after the capture).
struct probe {
  int code;
  report r;
};

template <class Call>
std::vector<probe> probe_codes(int type, int from, int to, Call&& call) {
  std::vector<probe> out;
  test_host::capture_stdout([&] {
    for (int code = from; code <= to; ++code) {
      // A fresh block per probe: one call must not change what the next one finds.
      block b(type);
      out.push_back({code, call(b, code)});
    }
  });
  return out;
}

TEST_P(ProbedBlock, ParameterRowsAreTheCodesTheBlockAccepts) {
  if (!reference().count(GetParam())) GTEST_SKIP() << "no section: OneSectionPerBlockType fails";
  const auto names = code_names(codes_header(), "// Parameter codes", "// Command codes");
  const auto sets = probe_codes(GetParam(), first_code, last_code,
                                [](block& b, int code) { return b.try_set(code, test_host::host_value(0.0)); });
  const auto gets = probe_codes(GetParam(), first_code, last_code, [](block& b, int code) { return b.try_get(code); });
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const int code = sets[k].code;
    const bool set_ok = !refused_as_unknown(sets[k].r, 2, "::set - unknown param");
    const bool get_ok = !refused_as_unknown(gets[k].r, 2, "::get - unknown param");
    const auto row = doc().params.find(code);
    if (row == doc().params.end()) {
      EXPECT_FALSE(set_ok || get_ok) << who() << " accepts code " << code << " (set " << set_ok << ", get " << get_ok
                                     << "), which has no row";
      continue;
    }
    EXPECT_EQ(row->second.set, set_ok) << who() << " code " << code << ": set " << (set_ok ? "accepts" : "refuses")
                                       << " it (\"" << sets[k].r.text << "\")";
    EXPECT_EQ(row->second.get, get_ok) << who() << " code " << code << ": get " << (get_ok ? "accepts" : "refuses")
                                       << " it (\"" << gets[k].r.text << "\")";
    const auto name = names.find(code);
    EXPECT_EQ(row->second.name, name == names.end() ? std::string("(no name)") : name->second) << who() << " code " << code;
  }
}

TEST_P(ProbedBlock, GetOnANewBlockGivesTheKindAndDefaultShown) {
  if (!reference().count(GetParam())) GTEST_SKIP() << "no section: OneSectionPerBlockType fails";
  for (const auto& [code, row] : doc().params) {
    const std::string where = who() + " code " + std::to_string(code) + " (" + row.name + ")";
    const int kind = kind_code(row.value);
    EXPECT_NE(kind, -1) << where << ": value must start with <family> <shape>: \"" << row.value << "\"";
    if (!row.get) continue;
    block b(GetParam());
    std::unique_ptr<SCI::sci_var> got;
    report r{};
    test_host::capture_stdout([&] { r = b.try_get(code, &got); });
    if (row.dflt == "unset") {
      EXPECT_NE(r.flag, 0) << where << ": shown unset, but get gives a value";
      continue;
    }
    if (r.flag != 0) {
      ADD_FAILURE() << where << ": get on a new block is refused (\"" << r.text << "\"): the default should say unset";
      continue;
    }
    EXPECT_EQ(got->get_type(), kind) << where << ": value \"" << row.value << "\"";
    flat_value shown;
    const bool literal = literal_parser(row.dflt).parse(shown);
    if (!row.dflt.empty() && row.dflt.front() == '[') {
      EXPECT_TRUE(literal) << where << ": unreadable default " << row.dflt;
    }
    if (literal) {
      const flat_value actual = flatten(*got);
      EXPECT_TRUE(same_value(shown, actual)) << where << ": default shown " << row.dflt << ", get gives " << describe(actual);
    }
    EXPECT_NE(row.dflt, "—") << where << ": get gives a value, the default shows none";
  }
}

TEST_P(ProbedBlock, CommandRowsAreTheCommandsTheBlockAccepts) {
  if (!reference().count(GetParam())) GTEST_SKIP() << "no section: OneSectionPerBlockType fails";
  const auto names = code_names(codes_header(), "// Command codes", "#endif");
  EXPECT_TRUE(doc().commands_none != !doc().commands.empty()) << who() << ": a command table or \"None.\", not both";
  for (const probe& p : probe_codes(GetParam(), first_code, 5, [](block& b, int c) { return b.try_exec(c); })) {
    const bool ok = !refused_as_unknown(p.r, 3, "::exec - unknown command");
    const auto row = doc().commands.find(p.code);
    EXPECT_EQ(row != doc().commands.end(), ok) << who() << " command " << p.code << ": exec "
                                               << (ok ? "accepts" : "refuses") << " it";
    if (row != doc().commands.end() && names.count(p.code)) {
      EXPECT_EQ(row->second, names.at(p.code)) << who() << " command " << p.code;
    }
  }
}

// Every code a section does not list for set, get or exec is refused with the general text's
// pattern or the exception its table names, text and info alike; and the section quotes it.
TEST_P(ProbedBlock, UnknownCodesAnswerAsTheGeneralTextSays) {
  if (!reference().count(GetParam())) GTEST_SKIP() << "no section: OneSectionPerBlockType fails";
  std::vector<std::string> faults;
  const auto exceptions = unknown_code_exceptions(reference_text(), faults);
  for (const std::string& f : faults) ADD_FAILURE() << f;
  for (const auto& [key, answer] : exceptions) {
    const bool known = std::any_of(reference().begin(), reference().end(),
                                   [&](const auto& t) { return t.second.name == key.first; });
    EXPECT_TRUE(known) << "the unknown-code table names no block \"" << key.first << "\"";
  }

  const std::string quoted = collapse_spaces(doc().text);
  struct call {
    std::string op;
    int flag, last;
    std::function<bool(int)> listed;
    std::function<report(block&, int)> run;
  };
  const std::vector<call> calls = {
      {"set", 2, last_code, [&](int c) { return doc().params.count(c) && doc().params.at(c).set; },
       [](block& b, int c) { return b.try_set(c, test_host::host_value(0.0)); }},
      {"get", 2, last_code, [&](int c) { return doc().params.count(c) && doc().params.at(c).get; },
       [](block& b, int c) { return b.try_get(c); }},
      {"exec", 3, 5, [&](int c) { return doc().commands.count(c) > 0; }, [](block& b, int c) { return b.try_exec(c); }},
  };
  for (const call& c : calls) {
    const auto e = exceptions.find({doc().name, c.op});
    const unknown_answer expected =
        e != exceptions.end() ? e->second
                              : unknown_answer{"sci_" + doc().name + "::" + c.op + (c.op == "exec" ? " - unknown command" : " - unknown param")};
    EXPECT_NE(quoted.find("\"" + expected.text + "\""), std::string::npos)
        << who() << ": the section does not quote \"" << expected.text << "\"";
    for (const probe& p : probe_codes(GetParam(), first_code, c.last, c.run)) {
      if (c.listed(p.code)) continue;
      EXPECT_EQ(p.r.flag, c.flag) << who() << " " << c.op << " " << p.code;
      EXPECT_EQ(p.r.text, expected.text) << who() << " " << c.op << " " << p.code;
      EXPECT_EQ(p.r.info, expected.code_as_info ? p.code : 0) << who() << " " << c.op << " " << p.code;
    }
  }
}

// ---- "Value kinds": every parameter a section lets `set` write reads its value through the
// conversions that paragraph states, whatever the block: the kind in the row's value column in
// any of its shapes, reals for integers and booleans, and nothing else.

test_host::host_value make(int family, int shape, int rows, int cols, const std::vector<cplx>& elems) {
  return test_host::host_value::of_elements(family + shape, rows, cols, elems);
}
test_host::host_value make(int family, int shape, const std::vector<cplx>& elems) {
  const int n = static_cast<int>(elems.size());
  return make(family, shape, shape == 0 ? 1 : n, 1, elems);
}

// A block set up as a host would before streaming, with room in the buffers: a new block
// refuses many values outright (a state before its length is known, a write to no capacity),
// which would hide how it reads them.
void prepare(block& b, int type) {
  for (const test_host::runnable& r : test_host::runnable_types())
    if (r.type == type) {
      r.setup(b);
      if (type == SCI_BLOCK_CIRCBUFF || type == SCI_BLOCK_CIRCBUFF_X || type == SCI_BLOCK_BINBUFF) b.get(SCI_VEC);
      return;
    }
}

// What a host learns from a set on a prepared block, and what get then reads (where it may).
std::string set_on_prepared_block(int type, int code, bool get, test_host::host_value v) {
  std::ostringstream seen;
  test_host::capture_stdout([&] {
    block b(type);
    prepare(b, type);
    const report r = b.try_set(code, v);
    seen << "set flag " << r.flag;
    if (r.flag != 0) seen << ", info " << r.info << ", \"" << r.text << "\"";
    if (!get) return;
    std::unique_ptr<SCI::sci_var> got;
    const report g = b.try_get(code, &got);
    if (g.flag == 0)
      seen << "; get " << describe(flatten(*got));
    else
      seen << "; get flag " << g.flag;
  });
  return seen.str();
}

// A value of the row's kind that the prepared block accepts, where one is found: what get
// reads there, else values of that kind and of a few lengths.
std::vector<cplx> sample_of(int type, int code, const param_row& row, int kind) {
  const int family = kind - kind % 4, shape = kind % 4;
  std::vector<std::vector<cplx>> candidates;
  if (row.get) {
    block b(type);
    std::unique_ptr<SCI::sci_var> got;
    report r{};
    test_host::capture_stdout([&] {
      prepare(b, type);
      r = b.try_get(code, &got);
    });
    if (r.flag == 0 && got->get_type() == kind && !flatten(*got).elems.empty()) candidates.push_back(flatten(*got).elems);
  }
  // Scalars one by one; vectors as the first 1 ... 10 elements (symbols stay within 0 ... 3).
  const std::map<int, std::vector<cplx>> scalars{{VAR_DOUBLE, {0.5, 2.0, -0.75}},
                                                 {VAR_COMPLEX, {cplx(0.5, 0.25), 2.0}},
                                                 {VAR_INT, {4, 2, 1, 3, 8, 16, 0}},
                                                 {VAR_BOOL, {1, 0}}};
  const std::map<int, std::vector<cplx>> vectors{
      {VAR_DOUBLE, {0.5, 0.25, -0.75, 1.5, 2.0, -0.5, 0.125, 1.0, -2.0, 0.75}},
      {VAR_COMPLEX, {cplx(0.5, 0.25), -1.0, cplx(0, 0.25), 2.0, 0.5, 1.0, -0.5, cplx(1, 1), 0.25, cplx(0, -1)}},
      {VAR_INT, {1, 2, 0, 3, 1, 2, 0, 3, 1, 2}},
      {VAR_BOOL, {1, 0, 1, 1, 0, 1, 0, 0, 1, 1}}};
  if (shape == 0)
    for (const cplx& x : scalars.at(family)) candidates.push_back({x});
  else
    for (auto end = vectors.at(family).begin() + 1; end <= vectors.at(family).end(); ++end)
      candidates.push_back(std::vector<cplx>(vectors.at(family).begin(), end));
  for (const std::vector<cplx>& c : candidates)
    if (set_on_prepared_block(type, code, false, make(family, shape, c)) == "set flag 0") return c;
  return candidates.front();
}

std::vector<cplx> mapped(const std::vector<cplx>& v, const std::function<cplx(cplx)>& f) {
  std::vector<cplx> r;
  for (const cplx& z : v) r.push_back(f(z));
  return r;
}

TEST_P(ProbedBlock, SetReadsValuesAsValueKindsSays) {
  if (!reference().count(GetParam())) GTEST_SKIP() << "no section: OneSectionPerBlockType fails";
  const int type = GetParam();
  const char* const crash = "sci_if_set::sci_set(p_sci_base, param, p_sci_var) CRASHED !!!";
  for (const auto& [code, row] : doc().params) {
    if (!row.set) continue;
    const int kind = kind_code(row.value);
    ASSERT_NE(kind, -1) << row.value;
    const int family = kind - kind % 4, shape = kind % 4;
    const std::string where = who() + " code " + std::to_string(code) + " (" + row.name + ", " + row.value + ")";
    auto outcome = [&](const test_host::host_value& v) { return set_on_prepared_block(type, code, row.get, v); };

    const std::vector<cplx> e = sample_of(type, code, row, kind);
    const int n = static_cast<int>(e.size());

    // Forms read as the value itself.
    struct same_as {
      std::string what;
      test_host::host_value base, form;
    };
    std::vector<same_as> same;
    const test_host::host_value own = make(family, shape, e);
    if (shape == 0) {
      same.push_back({"a 1-element vector", own, make(family, 1, e)});
      same.push_back({"a 1 x 1 matrix", own, make(family, 2, 1, 1, e)});
    } else {
      same.push_back({"a 1 x N matrix", own, make(family, 2, 1, n, e)});
      same.push_back({"an N x 1 matrix", own, make(family, 2, n, 1, e)});
    }
    if (family == VAR_INT) {
      // Truncation toward zero; a real no int holds becomes INT_MIN.
      same.push_back({"reals truncated toward zero", own, make(VAR_DOUBLE, shape, mapped(e, [](cplx z) {
                        return cplx(z.real() + (z.real() < 0 ? -0.9 : 0.9));
                      }))});
      for (double beyond : {3e9, -3e9, std::nan(""), HUGE_VAL}) {
        std::vector<cplx> real = e, least = e;
        real[0] = beyond;
        least[0] = static_cast<double>(INT_MIN);
        same.push_back({"real " + std::to_string(beyond) + " as -2^31", make(VAR_INT, shape, least),
                        make(VAR_DOUBLE, shape, real)});
      }
    }
    if (family == VAR_BOOL && shape == 0) {
      // A scalar: truncated toward zero, then 1 where not 0.
      const test_host::host_value yes = make(VAR_BOOL, 0, {1.0}), no = make(VAR_BOOL, 0, {0.0});
      for (double x : {1.9, -1.2, 1.0}) same.push_back({"real " + std::to_string(x), yes, make(VAR_DOUBLE, 0, {x})});
      for (double x : {2.0, -1.0, 1.0}) same.push_back({"integer " + std::to_string(x), yes, make(VAR_INT, 0, {x})});
      for (double x : {0.5, -0.4, 0.0}) same.push_back({"real " + std::to_string(x), no, make(VAR_DOUBLE, 0, {x})});
      same.push_back({"integer 0", no, make(VAR_INT, 0, {0.0})});
    }
    if (family == VAR_BOOL && shape == 1) {
      // Bits: integers 0 and 1, reals truncated toward zero to 0 or 1.
      same.push_back({"integers 0 and 1", own, make(VAR_INT, 1, e)});
      same.push_back({"reals 1.9 and -0.4", own,
                      make(VAR_DOUBLE, 1, mapped(e, [](cplx z) { return cplx(z.real() == 1 ? 1.9 : -0.4); }))});
    }
    for (same_as& f : same) EXPECT_EQ(outcome(f.form), outcome(f.base)) << where << ": " << f.what;
    // Refused whatever its form, a value would show nothing of how it is read.
    EXPECT_EQ(outcome(own).rfind("set flag 0", 0), 0u) << where << ": no value of its kind was accepted: " << outcome(own);

    // Bits that are not 0 or 1 once truncated: the conversion refuses the call.
    auto report_of = [&](const test_host::host_value& v) {
      block b(type);
      report r{};
      test_host::capture_stdout([&] {
        prepare(b, type);
        r = b.try_set(code, v);
      });
      return r;
    };
    if (family == VAR_BOOL && shape == 1)
      for (auto [fam, x] : {std::pair<int, double>{VAR_INT, 2.0}, {VAR_INT, -1.0}, {VAR_DOUBLE, 2.0}, {VAR_DOUBLE, -1.5}}) {
        std::vector<cplx> bad = e;
        bad[0] = x;
        const report r = report_of(make(fam, 1, bad));
        EXPECT_EQ(r.flag, -1) << where << ": a bit of " << x;
        EXPECT_EQ(r.info, -1) << where << ": a bit of " << x;
        EXPECT_EQ(r.text, crash) << where << ": a bit of " << x;
      }

    // Nothing else converts: integers never read as reals or complex values, reals never as
    // complex ones, nothing as a boolean but reals and integers, and no value grows.
    std::vector<std::pair<std::string, test_host::host_value>> refused;
    const std::vector<cplx> whole = mapped(e, [](cplx z) { return cplx(std::trunc(z.real())); });
    if (family == VAR_DOUBLE) refused.push_back({"integers", make(VAR_INT, shape, whole)});
    if (family == VAR_COMPLEX) {
      refused.push_back({"reals", make(VAR_DOUBLE, shape, mapped(e, [](cplx z) { return cplx(z.real()); }))});
      refused.push_back({"integers", make(VAR_INT, shape, whole)});
    } else {
      refused.push_back({"complex values", make(VAR_COMPLEX, shape, e)});
    }
    if (family != VAR_BOOL) refused.push_back({"booleans", make(VAR_BOOL, shape, mapped(e, [](cplx) { return cplx(1.0); }))});
    if (shape == 1) refused.push_back({"a scalar", make(family, 0, {e[0]})});
    for (auto& [what, v] : refused) {
      const report r = report_of(v);
      EXPECT_EQ(r.flag, 2) << where << ": " << what;
      EXPECT_EQ(r.info, 0) << where << ": " << what;
      EXPECT_NE(r.text.find("cast not available"), std::string::npos) << where << ": " << what << ": " << r.text;
    }
  }
}

// Each section's call table against what the block does: the form of its clock enable and
// the kind of its result. An empty chunk's matrix result is 0 x 0 whatever the row width, so
// every section whose rows are a matrix must say so, and how to join chunked results.
TEST(BlockReference, CallTablesGiveTheClockEnableAndResultKind) {
  for (const test_host::runnable& r : test_host::runnable_types()) {
    const auto it = reference().find(r.type);
    if (it == reference().end()) continue;  // OneSectionPerBlockType fails
    const section& s = it->second;
    const std::string op = r.op == test_host::stream_op::gen ? "gen" : "proc";
    const auto row = s.calls.find(op);
    if (row == s.calls.end()) {
      ADD_FAILURE() << s.name << ": no call row for " << op;
      continue;
    }
    EXPECT_EQ(starts_with(row->second.clock_enable, "two-column"), r.two_clocks)
        << r.name << ": clock enable \"" << row->second.clock_enable << "\"";
    const std::string& yields = row->second.yields;
    const auto result = yields.find("the result is ");
    ASSERT_NE(result, std::string::npos) << r.name << ": \"" << yields << "\" names no result";
    const std::string kind = yields.substr(result);
    int family = -1;
    for (auto [word, code] : {std::pair<const char*, int>{"real", VAR_DOUBLE}, {"complex", VAR_COMPLEX},
                              {"integer", VAR_INT}, {"boolean", VAR_BOOL}})
      if (kind.find(word) != std::string::npos) family = code;
    const bool matrix = kind.find("matrix") != std::string::npos;
    EXPECT_EQ(family + (matrix ? 2 : 1), r.result_type) << r.name << ": \"" << kind << "\"";
    if (r.result_type % 4 == 2) {
      EXPECT_NE(s.text.find("0 x 0"), std::string::npos) << r.name << ": an empty chunk's 0 x 0 result is not stated";
      EXPECT_NE(s.text.find("np.vstack"), std::string::npos) << r.name << ": joining chunked results is not explained";
    }
  }
}

std::vector<int> all_types() {
  std::vector<int> t;
  for (int i = 1; i <= SCI_BLOCK_TYPE_COUNT; ++i) t.push_back(i);
  return t;
}

INSTANTIATE_TEST_SUITE_P(EveryType, ProbedBlock, ::testing::ValuesIn(all_types()),
                         [](const ::testing::TestParamInfo<int>& i) { return "type" + std::to_string(i.param); });

}  // namespace
