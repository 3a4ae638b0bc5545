/*
 * Exposes each block operation to a host as a function that runs every step inside guarded_step,
 * which catches whatever the step throws. A failure is printed and stored in the error record, and
 * the function returns null or an empty record. Handles are checked against a set of live blocks
 * before any use, so a handle outside the set is refused with a report instead of dereferenced.
 * Values built from host records are discarded on every path once the block is done with them. A
 * result is converted to a record that the host copies with sci_if_copy_var and ends with
 * sci_if_delete_var.
 */
#include "framework/guarded.h"

#include <cstring>
#include <iostream>
#include <unordered_set>

namespace {

// Handles the layer accepts: those sci_if_create returned and sci_if_destroy has not ended.
std::unordered_set<const void*>& live_blocks() {
  // A function-local static, built on first use.
  static std::unordered_set<const void*> blocks;
  return blocks;
}

// A handle that names no live block is refused before anything dereferences it.
SCI::sci_base* live_block(void* p_sci, const char* unknown_msg) {
  // Only membership is checked: the cast is valid because sci_if_create registers exactly the
  // sci_base* it hands out.
  if (!p_sci || !live_blocks().count(p_sci)) throw sci_exception(unknown_msg, 0);
  return static_cast<SCI::sci_base*>(p_sci);
}

// One guarded step. A sci_exception is reported with the exception line when the step has
// one, anything else (or a sci_exception where there is no exception line) with the crash
// line. Returns whether the step succeeded.
template <class Step>
bool guarded_step(const char* exception_line, int exception_code, const char* crash_line, int crash_code,
                  Step&& step) {
  try {
    step();
    return true;
  } catch (sci_exception e) {
    if (exception_line)
      sci_if_report_exception(exception_line, e, exception_code);
    else
      sci_if_report_crash(crash_line, crash_code);
  } catch (...) {
    sci_if_report_crash(crash_line, crash_code);
  }
  // Reached only after a report, so every false return has already set the error flag.
  return false;
}

// Deletes a value the layer is done with; its storage serves the next call (a lent array goes
// back to the host). Value destructors do not throw.
void discard(SCI::sci_var*& v) {
  SCI::release_var(v);
  v = nullptr;
}

constexpr const char* kDeleteMessage = "sci_destroy <delete p> exception ";

void register_live_block(SCI::sci_base* p) { live_blocks().insert(p); }
void unregister_live_block(SCI::sci_base* p) { live_blocks().erase(p); }

}  // namespace

// Stores the exception's own message pointer as text, its info, and the caller's code. The flag is
// written after text and info.
void sci_if_report_exception(const char* context, sci_exception e, int code) {
  std::cout << context << e.get_msg() << ":" << e.get_info() << std::endl;
  set_error_text(e.get_msg());
  set_error_info(e.get_info());
  set_error_flag(code);
}

void sci_if_report_crash(const char* context, int code) {
  std::cout << context << std::endl;
  set_error_text(context);
  // Info -1 marks a failure without a sci_exception behind it, and the context line doubles as the
  // error text.
  set_error_info(-1);
  set_error_flag(code);
}

void* sci_if_create(int type) {
  SCI::sci_base* p_sci = nullptr;
  bool ok = guarded_step("sci_if_create::sci_create() thrown sci_exception :", 1,
                         "sci_if_create::sci_create() CRASHED !!!", -1, [&] {
                           // Held by unique_ptr so that, if registering throws, the new block is
                           // deleted rather than returned unregistered.
                           std::unique_ptr<SCI::sci_base> block(sci_create(type));
                           register_live_block(block.get());
                           p_sci = block.release();
                         });
  return ok ? p_sci : nullptr;
}

void sci_if_destroy(void* p_sci) {
  guarded_step("sci_if_destroy::sci_destroy(p_sci_base) thrown sci_exception :", 5,
               "sci_if_destroy::sci_destroy(p_sci_base) CRASHED !!!", -1, [&] {
                 // An unknown handle throws here, is reported with code 5, and nothing is deleted.
                 SCI::sci_base* p_sci_base = live_block(p_sci, "sci_if_destroy - unknown handle");
                 try {
                   sci_destroy(p_sci_base);
                 } catch (sci_exception& e) {
                   // The deletion was attempted: the handle is gone either way.
                   if (std::strcmp(e.get_msg(), kDeleteMessage) == 0) unregister_live_block(p_sci_base);
                   // Any other sci_exception, such as one from on_destroy, leaves the handle
                   // registered: the block was not deleted, so a later sci_if_destroy tries again.
                   throw;
                 }
                 unregister_live_block(p_sci_base);
               });
}

void sci_if_exec(void* p_sci, int command) {
  guarded_step("sci_if_exec::sci_exec(p_sci_base, command) thrown sci_exception :", 3,
               "sci_if_exec::sci_exec(p_sci_base, command) CRASHED !!!", -1,
               [&] { sci_exec(live_block(p_sci, "sci_if_exec - unknown handle"), command); });
}

void sci_if_set(void* p_sci, int param, var_struct* p_s_v) {
  SCI::sci_var* p_sci_var = nullptr;
  // Both exception and crash are reported with code 5. The value is built before the handle is
  // checked, so a bad handle still costs a conversion.
  if (!guarded_step("sci_if_set::create_var(p_s_v) thrown sci_exception :", 5,
                    "sci_if_set::create_var(p_s_v) CRASHED !!!", 5, [&] { p_sci_var = create_var(p_s_v); }))
    return;
  if (!guarded_step("sci_if_set::sci_set(p_sci_base, param, p_sci_var) thrown sci_exception :", 2,
                    "sci_if_set::sci_set(p_sci_base, param, p_sci_var) CRASHED !!!", -1,
                    [&] { sci_set(live_block(p_sci, "sci_if_set - unknown handle"), param, p_sci_var); })) {
    // A refused handle or failed set still owns the converted value, so it is discarded here.
    discard(p_sci_var);
    return;
  }
  // With no exception line, even a sci_exception from discarding counts as a crash. The set itself
  // has already taken effect.
  guarded_step(nullptr, 0, "sci_if_set::delete(p_sci_var) CRASHED !!!", -1, [&] { discard(p_sci_var); });
}

var_struct sci_if_get(void* p_sci, int param) {
  SCI::sci_var* p_sci_var = nullptr;
  var_struct var_struct_y{};
  if (!guarded_step("sci_if_get::sci_get(p_sci_base, param) thrown sci_exception :", 2,
                    "sci_if_get::sci_get(p_sci_base, param) CRASHED !!!", -1,
                    [&] { p_sci_var = sci_get(live_block(p_sci, "sci_if_get - unknown handle"), param); }))
    return var_struct{};
  if (!guarded_step("sci_if_get::var_to_struct(p_sci_var) thrown sci_exception :", 5,
                    "sci_if_get::var_to_struct(p_var) CRASHED !!!", -1,
                    [&] { var_struct_y = var_to_struct(p_sci_var); })) {
    discard(p_sci_var);
    return var_struct{};
  }
  // The value is not discarded on success: sci_if_delete_var later releases whatever the record's
  // p_var names.
  return var_struct_y;
}

var_struct sci_if_gen(void* p_sci, var_struct* p_s_ce) {
  SCI::sci_var* p_sci_var_ce = nullptr;
  SCI::sci_var* p_sci_var_y = nullptr;
  var_struct var_struct_y{};
  if (!guarded_step("sci_if_gen::create_var(p_s_ce) thrown sci_exception :", 5,
                    "sci_if_gen::create_var(p_s_ce) CRASHED !!!", 5, [&] { p_sci_var_ce = create_argument_var(p_s_ce); }))
    return var_struct{};
  if (!guarded_step("sci_if_gen::sci_gen(p_sci_base, p_sci_var_ce) thrown sci_exception :", 2,
                    "sci_if_gen::sci_gen(p_sci_base, p_sci_var_ce) CRASHED !!!", -1, [&] {
                      p_sci_var_y = sci_gen(live_block(p_sci, "sci_if_gen - unknown handle"), p_sci_var_ce);
                    })) {
    discard(p_sci_var_ce);
    return var_struct{};
  }
  // Once ce cannot be released, the result is given up too, since no record will carry it.
  if (!guarded_step(nullptr, 0, "sci_if_gen::delete(p_var_ce) CRASHED !!!", -1, [&] { discard(p_sci_var_ce); })) {
    discard(p_sci_var_y);
    return var_struct{};
  }
  if (!guarded_step("sci_if_gen::var_to_struct(p_var) thrown sci_exception :", 5,
                    "sci_if_gen::var_to_struct(p_var) CRASHED !!!", -1,
                    [&] { var_struct_y = var_to_struct(p_sci_var_y); })) {
    discard(p_sci_var_y);
    return var_struct{};
  }
  return var_struct_y;
}

var_struct sci_if_proc(void* p_sci, var_struct* p_s_ce, var_struct* p_s_x) {
  SCI::sci_var* p_sci_var_ce = nullptr;
  SCI::sci_var* p_sci_var_x = nullptr;
  SCI::sci_var* p_sci_var_y = nullptr;
  var_struct var_struct_y{};
  // Runs on any failed step. Each discard nulls its pointer, so values already released by earlier
  // steps reach it as null.
  auto fail = [&] {
    discard(p_sci_var_ce);
    discard(p_sci_var_x);
    discard(p_sci_var_y);
    return var_struct{};
  };
  if (!guarded_step("sci_if_proc::create_var(p_s_ce) thrown sci_exception :", 5,
                    "sci_if_proc::create_var(p_s_ce) CRASHED !!!", 5, [&] { p_sci_var_ce = create_argument_var(p_s_ce); }))
    return fail();
  if (!guarded_step("sci_if_proc::create_var(p_s_x) thrown sci_exception :", 5,
                    "sci_if_proc::create_var(p_s_x) CRASHED !!!", 5, [&] { p_sci_var_x = create_argument_var(p_s_x); }))
    return fail();
  if (!guarded_step("sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) thrown sci_exception :", 2,
                    "sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) CRASHED !!!", -1, [&] {
                      p_sci_var_y =
                          sci_proc(live_block(p_sci, "sci_if_proc - unknown handle"), p_sci_var_ce, p_sci_var_x);
                    }))
    return fail();
  // ce and x are released only once proc has produced a result, and before that result is
  // converted.
  if (!guarded_step(nullptr, 0, "sci_if_proc::delete(p_var_ce) CRASHED !!!", -1, [&] { discard(p_sci_var_ce); }))
    return fail();
  if (!guarded_step(nullptr, 0, "sci_if_proc::delete(p_var_x) CRASHED !!!", -1, [&] { discard(p_sci_var_x); }))
    return fail();
  if (!guarded_step("sci_if_proc::var_to_struct(p_sci_var_y) thrown sci_exception :", 5,
                    "sci_if_proc::var_to_struct(p_sci_var_y) CRASHED !!!", -1,
                    [&] { var_struct_y = var_to_struct(p_sci_var_y); }))
    return fail();
  return var_struct_y;
}

// A missing record describes no value: copying or deleting it does nothing.
void sci_if_copy_var(var_struct* p_s_v) {
  if (!p_s_v) return;
  guarded_step("sci_if_copy_var::push() thrown sci_exception :", -1, "sci_if_copy_var::push() CRASHED !!!", -1,
               [&] { pop(p_s_v); });
}

void sci_if_delete_var(var_struct* p_s_v) {
  if (!p_s_v) return;
  guarded_step("sci_if_delete_var::delete thrown sci_exception :", -1, "sci_if_delete_var::delete CRASHED !!!", -1,
               [&] {
                 // discard nulls the record's p_var, so deleting the same record twice does
                 // nothing the second time.
                 if (p_s_v->p_var) discard(p_s_v->p_var);
               });
}
