/*
 * Supplies the block interface's defaults and factory, plus dispatchers through which the guarded
 * layer reaches blocks. Each dispatcher prints a sci_exception under its own heading and rethrows
 * it. The base operations throw, so a block type that does not override one reports the call
 * instead of doing nothing. sci_destroy turns a throwing deletion into a sci_exception with fixed
 * text, which guarded.cpp recognizes.
 */
#include "framework/block.h"

#include <iostream>

namespace SCI {

void sci_base::set(int, sci_var*) { throw sci_exception("sci_base::set - should have been overriden", 0); }
sci_var* sci_base::get(int) { throw sci_exception("sci_base::get - should have been overriden", 0); }
void sci_base::exec(int) { throw sci_exception("sci_base::exec - should have been overriden", 0); }
sci_var* sci_base::gen(sci_var*) { throw sci_exception("sci_base::gen - should have been overriden", 0); }
sci_var* sci_base::proc(sci_var*, sci_var*) { throw sci_exception("sci_base::proc - should have been overriden", 0); }

block_maker (*block_lookup)(int type) = find_block_maker;

// Codes outside 1..SCI_BLOCK_TYPE_COUNT never reach block_lookup. A code in range whose lookup
// gives null is refused the same way. Either way the info is the code, e.g. 42 for the example's
// sci_if_create(42) when 42 is past the count or unregistered.
sci_base* sci_base::create(int type) {
  block_maker make = (type >= 1 && type <= SCI_BLOCK_TYPE_COUNT) ? block_lookup(type) : nullptr;
  if (!make) throw sci_exception("sci_base::create - unknown type", type);
  return make();
}

}  // namespace SCI

namespace {

// Runs one block operation; a sci_exception is printed with the dispatcher's heading and
// passed on, anything else passes through silently.
template <class Op>
auto dispatch(const char* heading, Op op) -> decltype(op()) {
  try {
    return op();
  } catch (sci_exception e) {
    std::cout << heading << e.get_msg() << ":" << e.get_info() << std::endl;
    throw e;
  }
}

}  // namespace

SCI::sci_base* sci_create(int type) {
  // create is a non-static member, so a throwaway base object is built only to call it.
  SCI::sci_base factory;
  return factory.create(type);
}

void sci_destroy(SCI::sci_base* p) {
  dispatch("\n sci_destroy exception:", [&] { p->on_destroy(); });
  try {
    // sci_base's destructor may throw. Any such throw becomes a sci_exception whose message
    // guarded.cpp compares against to learn that the deletion was attempted.
    delete p;
  } catch (...) {
    throw sci_exception("sci_destroy <delete p> exception ", 0);
  }
}

void sci_set(SCI::sci_base* p, int param, SCI::sci_var* v) {
  dispatch("\n sci_set exception:", [&] { p->set(param, v); });
}
SCI::sci_var* sci_get(SCI::sci_base* p, int param) {
  return dispatch("\n sci_get exception:", [&] { return p->get(param); });
}
void sci_exec(SCI::sci_base* p, int command) {
  dispatch("\n sci_exec exception:", [&] { p->exec(command); });
}
SCI::sci_var* sci_gen(SCI::sci_base* p, SCI::sci_var* ce) {
  return dispatch("\n sci_gen exception:", [&] { return p->gen(ce); });
}
SCI::sci_var* sci_proc(SCI::sci_base* p, SCI::sci_var* ce, SCI::sci_var* x) {
  return dispatch("\n sci_proc exception:", [&] { return p->proc(ce, x); });
}
