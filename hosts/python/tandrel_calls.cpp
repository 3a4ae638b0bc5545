// _tandrel_calls: the Python host module's calls into libtandrel_capi.
//
// The library asks its allocator for a buffer in the middle of a call. A Python callback there
// can be interrupted as it is entered (a signal's handler raising KeyboardInterrupt, the
// recursion limit), before any of its own code runs; ctypes then hands the library whatever
// pointer was left in its return slot. So the allocator registered with the library is this
// file's: it serves the buffer from memory of its own without running Python, unless the
// calling Host has an allocator of its own. That one runs here, and whatever it raises is kept
// and raised to the caller once the library has returned, while the library gets a buffer of
// ours. Nothing raised while the library runs a call reaches C.
//
// Calls into one library are serialised by the host module; each thread has its own call in
// progress, so several libraries may run calls on several threads at once.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "hosts/python/scipy_api.h"

namespace {

// The export signatures, as the library declares them.
using create_fn = decltype(&scipy_create);
using set_fn = decltype(&scipy_set);
using code_fn = decltype(&scipy_get);  // get and exec
using gen_fn = decltype(&scipy_gen);
using proc_fn = decltype(&scipy_proc);
using destroy_fn = decltype(&scipy_destroy);
static_assert(std::is_same_v<code_fn, decltype(&scipy_exec)>, "get and exec share a signature");

// The kinds of call, one per export signature; the host module keeps the same table.
enum Kind { CREATE, SET, GET, EXEC, GEN, PROC, DESTROY, KIND_COUNT };

std::size_t element_size(int code) {
  switch (code) {
    case 4: case 5: case 6: return 8;     // real
    case 12: case 13: case 14: return 16;  // complex
    case 16: case 17: case 18: return 4;   // integer
    case 32: case 33: case 34: return 1;   // boolean
    default: return 0;
  }
}

// ---- Buffer: memory of ours that a result lands in, lent to numpy as a writable buffer.

struct Buffer {
  PyObject_HEAD
  void* data;
  Py_ssize_t size;
};

void buffer_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  std::free(reinterpret_cast<Buffer*>(self)->data);
  type->tp_free(self);
  Py_DECREF(type);  // a heap type's instances hold it
}

int buffer_get(PyObject* self, Py_buffer* view, int flags) {
  Buffer* b = reinterpret_cast<Buffer*>(self);
  return PyBuffer_FillInfo(view, self, b->data, b->size, 0, flags);
}

PyType_Slot buffer_slots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(buffer_dealloc)},
                              {Py_bf_getbuffer, reinterpret_cast<void*>(buffer_get)},
                              {Py_tp_doc, const_cast<char*>("memory of the host's own that a result landed in")},
                              {0, nullptr}};
PyType_Spec buffer_type_form = {"_tandrel_calls.Buffer", sizeof(Buffer), 0, Py_TPFLAGS_DEFAULT, buffer_slots};
PyTypeObject* BufferType = nullptr;

// ---- the call in progress on this thread

struct Call {
  PyObject* allocator = nullptr;  // the calling Host's own allocator, or null for memory of ours
  bool asked = false;
  py_var request{};
  void* own = nullptr;  // memory of ours given to the library
  Py_ssize_t own_size = 0;
  PyObject* given = nullptr;  // the array the Host's allocator gave, held while the library writes it
  Py_buffer view{};
  PyObject* raised_type = nullptr;  // what Python raised while the library ran, raised after it
  PyObject* raised_value = nullptr;
  PyObject* raised_traceback = nullptr;
};

thread_local Call* current = nullptr;

void* own_memory(Call* call, std::size_t bytes) {
  call->own = std::calloc(bytes ? bytes : 1, 1);  // an empty result still gets an address
  call->own_size = static_cast<Py_ssize_t>(bytes);
  return call->own;
}

void keep_raised(Call* call) {
  if (call->raised_type) {
    PyErr_Clear();
    return;
  }
  PyErr_Fetch(&call->raised_type, &call->raised_value, &call->raised_traceback);
}

// Runs with the GIL held. The Host's allocator answers a checked array, or None to refuse.
void* from_host_allocator(Call* call, const py_var& y, std::size_t bytes) {
  PyObject* p_var = y.p_var ? PyLong_FromVoidPtr(y.p_var) : (Py_INCREF(Py_None), Py_None);
  PyObject* given = p_var ? PyObject_CallFunction(call->allocator, "iiiN", y.rows, y.cols, y.sci_type, p_var) : nullptr;
  if (!given) {
    keep_raised(call);
    return own_memory(call, bytes);  // the call completes; its result is dropped
  }
  if (given == Py_None) {
    Py_DECREF(given);
    return nullptr;  // refused: the library reports its null pointer
  }
  if (PyObject_GetBuffer(given, &call->view, PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS) < 0) {
    PyErr_WriteUnraisable(call->allocator);
    Py_DECREF(given);
    return nullptr;
  }
  call->given = given;
  if (call->view.len != static_cast<Py_ssize_t>(bytes)) return nullptr;  // never a buffer it could write past
  return call->view.buf ? call->view.buf : own_memory(call, bytes);
}

// The allocator registered with the library. It runs inside the library's call, without the GIL.
void* allocate(py_var y) {
  Call* call = current;
  if (!call || call->asked) return nullptr;  // no call of ours, or a second result in one call
  call->asked = true;
  call->request = y;
  std::size_t size = element_size(y.sci_type);
  if (!size || y.rows < 0 || y.cols < 0) return nullptr;
  std::size_t bytes = static_cast<std::size_t>(y.rows) * static_cast<std::size_t>(y.cols) * size;
  if (!call->allocator) return own_memory(call, bytes);
  PyGILState_STATE gil = PyGILState_Ensure();
  void* buffer = from_host_allocator(call, y, bytes);
  PyGILState_Release(gil);
  return buffer;
}

static_assert(std::is_same_v<decltype(&allocate), scipy_allocator_fn>, "registered as the library's allocator");

// What the call leaves: the result's (buffer, rows, cols, code, p_var), or None where the
// library asked for none; the buffer is the Host allocator's array or a Buffer of ours.
PyObject* result_of(Call* call) {
  if (!call->asked) Py_RETURN_NONE;
  PyObject* buffer = call->given;
  if (buffer) {
    Py_INCREF(buffer);
  } else if (call->own) {
    Buffer* b = PyObject_New(Buffer, BufferType);
    if (!b) return nullptr;
    b->data = call->own;
    b->size = call->own_size;
    call->own = nullptr;
    buffer = reinterpret_cast<PyObject*>(b);
  } else {
    Py_RETURN_NONE;
  }
  const py_var& y = call->request;
  PyObject* p_var = y.p_var ? PyLong_FromVoidPtr(y.p_var) : (Py_INCREF(Py_None), Py_None);
  if (!p_var) {
    Py_DECREF(buffer);
    return nullptr;
  }
  return Py_BuildValue("NiiiN", buffer, y.rows, y.cols, y.sci_type, p_var);
}

void end_call(Call* call) {
  if (call->given) {
    PyBuffer_Release(&call->view);
    Py_CLEAR(call->given);
  }
  std::free(call->own);
  call->own = nullptr;
}

bool refuse_nested(PyObject* name) {
  if (!current) return false;
  PyErr_Format(PyExc_RuntimeError,
               "%U: called from the allocator or the error handler while the library is running a call; "
               "it serves one call at a time",
               name);
  return true;
}

// An input record from (array, code): a matrix keeps its rows and columns, anything else is a
// column. The array is C-contiguous; its memory is held in view until the call returns.
bool input_record(PyObject* pair, py_var* record, Py_buffer* view) {
  if (!PyTuple_CheckExact(pair) || PyTuple_GET_SIZE(pair) != 2) {
    PyErr_SetString(PyExc_TypeError, "a record is given as (array, code)");
    return false;
  }
  int code = PyLong_AsLong(PyTuple_GET_ITEM(pair, 1));
  if (code == -1 && PyErr_Occurred()) return false;
  if (PyObject_GetBuffer(PyTuple_GET_ITEM(pair, 0), view, PyBUF_C_CONTIGUOUS) < 0) return false;
  Py_ssize_t rows, cols;
  if (view->ndim == 2) {
    rows = view->shape[0];
    cols = view->shape[1];
  } else {
    rows = view->itemsize ? view->len / view->itemsize : 0;
    cols = 1;
  }
  if (rows > INT32_MAX || cols > INT32_MAX) {
    PyBuffer_Release(view);
    PyErr_SetString(PyExc_ValueError, "a record counts rows and columns in 32 bits");
    return false;
  }
  *record = py_var{rows && cols ? view->buf : nullptr, static_cast<std::int32_t>(rows),
                   static_cast<std::int32_t>(cols), code, nullptr};
  return true;
}

bool address_of(PyObject* v, void** p) {
  if (v == Py_None) {
    *p = nullptr;
    return true;
  }
  *p = PyLong_AsVoidPtr(v);
  return !(*p == nullptr && PyErr_Occurred());
}

bool int_of(PyObject* v, int* n) {
  long value = PyLong_AsLong(v);
  if (value == -1 && PyErr_Occurred()) return false;
  if (value < INT32_MIN || value > INT32_MAX) {
    PyErr_SetString(PyExc_OverflowError, "a code is a 32-bit C int");
    return false;
  }
  *n = static_cast<int>(value);
  return true;
}

// ---- the Host's book of live blocks, kept in the same step as the call
//
// A signal's Python handler runs between two steps of Python code, and may itself call the
// Host. So the book is read right before the library is called and written right after it
// returns, here, where no Python code runs: a handler never sees a block the library has
// destroyed still booked, nor sends an address the book no longer names.
//
// A booking is (book, Block, host): the dict of live blocks by address, the class of their
// handles, and the Host a block made now belongs to. A Block's slots are read and written as
// Block keeps them (its own __setattr__ refuses changes, and a subclass is never booked).

PyObject* NotBooked = nullptr;  // raised where the book does not name the block; the module says why
PyObject *name_address, *name_host, *name_block_type, *name_made;

// The address the book names block at, as a Python int (new reference), or null with NotBooked set.
PyObject* booked_address(PyObject* booking, PyObject* block) {
  PyObject* book = PyTuple_GET_ITEM(booking, 0);
  if (Py_TYPE(block) != reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(booking, 1))) {
    PyErr_SetNone(NotBooked);
    return nullptr;
  }
  PyObject* address = PyObject_GenericGetAttr(block, name_address);
  if (!address) return nullptr;
  PyObject* entry = PyLong_CheckExact(address) ? PyDict_GetItemWithError(book, address) : nullptr;
  if (entry != block) {
    Py_DECREF(address);
    if (!PyErr_Occurred()) PyErr_SetNone(NotBooked);
    return nullptr;
  }
  return address;
}

// Books made, the handle the library just returned at address, of block_type, for the host.
bool adopt(PyObject* booking, PyObject* made, PyObject* address, PyObject* block_type) {
  PyObject *book = PyTuple_GET_ITEM(booking, 0), *host = PyTuple_GET_ITEM(booking, 2);
  PyObject* stale = PyDict_GetItemWithError(book, address);  // made and destroyed where the module could not see
  if (!stale && PyErr_Occurred()) return false;
  if (stale && PyObject_GenericSetAttr(stale, name_address, Py_None) < 0) return false;
  return PyObject_GenericSetAttr(made, name_address, address) == 0 &&
         PyObject_GenericSetAttr(made, name_host, host) == 0 &&
         PyObject_GenericSetAttr(made, name_block_type, block_type) == 0 &&
         PyObject_GenericSetAttr(made, name_made, Py_True) == 0 && PyDict_SetItem(book, address, made) == 0;
}

// Lets go of the block the book names at address, which the library just destroyed.
bool let_go(PyObject* booking, PyObject* address) {
  PyObject* book = PyTuple_GET_ITEM(booking, 0);
  PyObject* gone = PyDict_GetItemWithError(book, address);
  if (!gone) return !PyErr_Occurred();
  Py_INCREF(gone);
  bool ok = PyDict_DelItem(book, address) == 0 && PyObject_GenericSetAttr(gone, name_address, Py_None) == 0;
  Py_DECREF(gone);
  return ok;
}

bool is_booking(PyObject* booking) {
  if (PyTuple_CheckExact(booking) && PyTuple_GET_SIZE(booking) == 3 && PyDict_CheckExact(PyTuple_GET_ITEM(booking, 0)) &&
      PyType_Check(PyTuple_GET_ITEM(booking, 1)))
    return true;
  PyErr_SetString(PyExc_TypeError, "a booking is (book, Block, host)");
  return false;
}

PyObject* finish(Call* call, PyObject* outcome) {
  if (call->raised_type) {
    Py_XDECREF(outcome);
    end_call(call);
    PyErr_Restore(call->raised_type, call->raised_value, call->raised_traceback);
    return nullptr;
  }
  end_call(call);
  return outcome;
}

// call(name, kind, function, block, a, b, booking, allocator): one export called with records
// built here from (array, code) pairs. block is the Block the call is on, or for create the
// unbooked Block to book as the new block's handle. Gives the result as result_of gives it,
// the booked Block (or None) for create, None for set, exec and destroy.
PyObject* call(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 8) {
    PyErr_SetString(PyExc_TypeError, "call takes 8 arguments");
    return nullptr;
  }
  PyObject *name = args[0], *block = args[3], *booking = args[6], *allocator = args[7];
  if (refuse_nested(name) || !is_booking(booking)) return nullptr;
  long kind = PyLong_AsLong(args[1]);
  if (kind == -1 && PyErr_Occurred()) return nullptr;
  void* function;
  if (!address_of(args[2], &function)) return nullptr;
  if (!function || kind < 0 || kind >= KIND_COUNT) {
    PyErr_SetString(PyExc_ValueError, "no such export");
    return nullptr;
  }

  int code = 0;
  py_var records[2];
  Py_buffer views[2];
  int held = 0;
  bool ok = true;
  switch (kind) {
    case CREATE: ok = int_of(args[4], &code); break;
    case GET: case EXEC: ok = int_of(args[4], &code); break;
    case SET: ok = int_of(args[4], &code) && input_record(args[5], &records[0], &views[held]) && ++held; break;
    case GEN: ok = input_record(args[4], &records[0], &views[held]) && ++held; break;
    case PROC:
      ok = input_record(args[4], &records[0], &views[held]) && ++held &&
           input_record(args[5], &records[1], &views[held]) && ++held;
      break;
    default: break;
  }
  // the book is asked last: nothing between it and the call runs Python code
  PyObject* address = ok && kind != CREATE ? booked_address(booking, block) : nullptr;
  void* handle = address ? PyLong_AsVoidPtr(address) : nullptr;
  if (!ok || (kind != CREATE && !address)) {
    while (held) PyBuffer_Release(&views[--held]);
    return nullptr;
  }

  Call c;
  c.allocator = allocator == Py_None ? nullptr : allocator;
  void* made = nullptr;
  current = &c;
  Py_BEGIN_ALLOW_THREADS
  switch (kind) {
    case CREATE: made = reinterpret_cast<create_fn>(function)(code); break;
    case SET: reinterpret_cast<set_fn>(function)(handle, code, &records[0]); break;
    case GET: case EXEC: reinterpret_cast<code_fn>(function)(handle, code); break;
    case GEN: reinterpret_cast<gen_fn>(function)(handle, &records[0]); break;
    case PROC: reinterpret_cast<proc_fn>(function)(handle, &records[0], &records[1]); break;
    case DESTROY: reinterpret_cast<destroy_fn>(function)(handle); break;
  }
  Py_END_ALLOW_THREADS
  current = nullptr;
  while (held) PyBuffer_Release(&views[--held]);

  PyObject* outcome = nullptr;
  if (kind == CREATE) {
    PyObject* at = made ? PyLong_FromVoidPtr(made) : nullptr;
    if (!made) {
      Py_INCREF(Py_None);
      outcome = Py_None;
    } else if (at && adopt(booking, block, at, args[4])) {
      Py_INCREF(block);
      outcome = block;
    }
    Py_XDECREF(at);
  } else if (kind == DESTROY) {
    if (let_go(booking, address)) {
      Py_INCREF(Py_None);
      outcome = Py_None;
    }
  } else if (kind == GET || kind == GEN || kind == PROC) {
    if (!c.raised_type) outcome = result_of(&c);  // else the result is dropped with what was raised
  } else {
    Py_INCREF(Py_None);
    outcome = Py_None;
  }
  Py_XDECREF(address);
  return finish(&c, outcome);
}

// call_ctypes(name, kind, function, args, block, booking, allocator): a ctypes function called
// with args as ctypes converts them, inside a call of ours. kind is the export's (-1 for init);
// block is the Block args[0] stands for (its booked address is sent in its place), the
// unbooked Block to book for create, or None. Gives (what it returned, the result as result_of
// gives it), the booked Block in place of create's address.
PyObject* call_ctypes(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
  if (nargs != 7 || !PyTuple_CheckExact(args[3])) {
    PyErr_SetString(PyExc_TypeError, "call_ctypes takes a name, a kind, a function, an argument tuple, a block, "
                                     "a booking and an allocator");
    return nullptr;
  }
  PyObject *given = args[3], *block = args[4], *booking = args[5];
  if (refuse_nested(args[0]) || !is_booking(booking)) return nullptr;
  long kind = PyLong_AsLong(args[1]);
  if (kind == -1 && PyErr_Occurred()) return nullptr;
  Py_ssize_t n = PyTuple_GET_SIZE(given);
  PyObject* address = nullptr;  // the handle the library is given, where the call is on one
  PyObject* sent;
  if (kind != CREATE && block != Py_None && n) {
    address = booked_address(booking, block);
    sent = address ? PyTuple_New(n) : nullptr;
    if (sent) {
      PyTuple_SET_ITEM(sent, 0, Py_NewRef(address));
      for (Py_ssize_t i = 1; i < n; ++i) PyTuple_SET_ITEM(sent, i, Py_NewRef(PyTuple_GET_ITEM(given, i)));
    }
  } else {
    if (n && kind == DESTROY) address = Py_NewRef(PyTuple_GET_ITEM(given, 0));
    sent = Py_NewRef(given);
  }
  if (!sent) {
    Py_XDECREF(address);
    return nullptr;
  }

  Call c;
  c.allocator = args[6] == Py_None ? nullptr : args[6];
  current = &c;
  PyObject* returned = PyObject_Call(args[2], sent, nullptr);  // ctypes lets the GIL go meanwhile
  current = nullptr;
  Py_DECREF(sent);
  PyObject* outcome = nullptr;
  if (!returned) {
    keep_raised(&c);
  } else {
    bool booked = true;
    if (kind == CREATE && returned != Py_None) {
      booked = adopt(booking, block, returned, n ? PyTuple_GET_ITEM(given, 0) : Py_None);
      if (booked) Py_SETREF(returned, Py_NewRef(block));
    } else if (kind == DESTROY && address && PyLong_CheckExact(address)) {
      booked = let_go(booking, address);
    }
    PyObject* result = booked && !c.raised_type ? result_of(&c) : nullptr;
    outcome = result ? PyTuple_Pack(2, returned, result) : nullptr;
    Py_DECREF(returned);
    Py_XDECREF(result);
  }
  Py_XDECREF(address);
  return finish(&c, outcome);
}

PyObject* allocator_address(PyObject*, PyObject*) {
  return PyLong_FromVoidPtr(reinterpret_cast<void*>(&allocate));
}

PyObject* running(PyObject*, PyObject*) { return PyBool_FromLong(current != nullptr); }

PyMethodDef methods[] = {
    {"call", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call)), METH_FASTCALL,
     "call(name, kind, function, block, a, b, booking, allocator): one export called with records built here"},
    {"call_ctypes", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call_ctypes)), METH_FASTCALL,
     "call_ctypes(name, kind, function, args, block, booking, allocator): a ctypes function called inside a call "
     "of ours"},
    {"allocator_address", allocator_address, METH_NOARGS, "the address of the allocator to register"},
    {"running", running, METH_NOARGS, "whether the library is running a call on this thread"},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_tandrel_calls", nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__tandrel_calls() {
  BufferType = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&buffer_type_form));
  if (!BufferType) return nullptr;
  name_address = PyUnicode_InternFromString("_address");
  name_host = PyUnicode_InternFromString("_host");
  name_block_type = PyUnicode_InternFromString("block_type");
  name_made = PyUnicode_InternFromString("_made");
  NotBooked = PyErr_NewException("_tandrel_calls.NotBooked", nullptr, nullptr);
  PyObject* module = PyModule_Create(&module_def);
  if (!module || !name_address || !name_host || !name_block_type || !name_made || !NotBooked ||
      PyModule_AddObjectRef(module, "NotBooked", NotBooked) < 0) {
    Py_XDECREF(module);
    return nullptr;
  }
  return module;
}
