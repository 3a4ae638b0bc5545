#ifndef TANDREL_FRAMEWORK_BLOCK_H
#define TANDREL_FRAMEWORK_BLOCK_H

#include "framework/values.h"

namespace SCI {

// The block interface. Every wrapper derives from it first and from its model second, so a
// handle (the address as sci_base*) is also the address of the whole block.
class sci_base {
 public:
  // May throw, so that the destroy dispatcher can report a failing deletion.
  virtual ~sci_base() noexcept(false) {}
  virtual void on_destroy() {}
  virtual void set(int param, sci_var* v);
  virtual sci_var* get(int param);
  virtual void exec(int command);
  virtual sci_var* gen(sci_var* ce);
  virtual sci_var* proc(sci_var* ce, sci_var* x);

  // The factory: a new block of the given type code; the caller owns it.
  sci_base* create(int type);
};

// How the factory builds one block type; blocks/registry.cpp holds one per type.
using block_maker = sci_base* (*)();
template <class Block>
sci_base* make_block() {
  return new Block;
}
// The maker registered for a type code, or null.
block_maker find_block_maker(int type);
// The lookup the factory uses; tests swap it to reach blocks of their own.
extern block_maker (*block_lookup)(int type);

}  // namespace SCI

// Dispatchers: the guarded layer reaches blocks only through these.
SCI::sci_base* sci_create(int type);
void sci_destroy(SCI::sci_base* p);
void sci_set(SCI::sci_base* p, int param, SCI::sci_var* v);
SCI::sci_var* sci_get(SCI::sci_base* p, int param);
void sci_exec(SCI::sci_base* p, int command);
SCI::sci_var* sci_gen(SCI::sci_base* p, SCI::sci_var* ce);
SCI::sci_var* sci_proc(SCI::sci_base* p, SCI::sci_var* ce, SCI::sci_var* x);

#endif
