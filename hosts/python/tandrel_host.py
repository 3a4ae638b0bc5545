"""The Python host of libtandrel_capi.so: ctypes + numpy, beside the library's exports.

Put this directory on sys.path (or PYTHONPATH) and import it. It declares the record and the
error handler, turns numpy values into records, and hands each result to the caller: a result's
buffer is held only until its call returns (or, after a raw call through host.lib, until take()
or the next raw get, gen or proc on that thread), so a long stream keeps no memory of its own.

The calls themselves go through _tandrel_calls, a helper built with the library: it serves the
library's buffers without running Python, so a signal arriving during a call (Ctrl-C) is handled
once the library has returned, and what an allocator of the caller's raises inside the call is
raised from it afterwards. Nothing raised while the library runs a call reaches C.

The library ends the process on every failure, so this module checks what it sends before any
library call and raises instead of changing a value on the way. Its rules, each kept in one
place that every value, clock enable and code goes through:

- A value is read as numpy holds it (_as_numpy_holds_it): an array, a subclass's too, through a
  plain view of its memory, a masked array's mask where numpy's masked arrays keep it, a bool
  byte other than 0 or 1 as True; a numpy scalar, a subclass's too, as np.asarray reads it (the
  value stored in it); an object with a buffer through that buffer, as numpy reads it first; a
  number of a subclass of int, float or complex as the number it holds. No number's own
  __index__, __int__, __float__, __complex__, __bool__ or comparisons, and no array's own
  attributes, are asked.
- It is read once: an object is asked for its array once (_array_of), a sequence is iterated
  once, and what is checked is what is sent. An exact float64, complex128 or int32 array,
  C-contiguous and aligned, of one or two dimensions, goes as it is (a caller writing to it
  during the call races with the library as with any numpy function); anything else, bool
  arrays included, as a private C-ordered copy made before it is checked.
- Rows are counted as they are met (_Count), at every level: the value is refused at the row
  whose count passes 2**31 - 1 elements (or rows or columns), before any later row is made,
  walked or copied; a third dimension is refused where it is met.
- Each element is judged against the record's family (_judge) before anything reaches the
  block: TypeError for a value of the wrong kind, ValueError for one out of range or of the
  wrong shape.
- Handles are known by the Host's book of live blocks (_check_booked): a Block that create
  returned, until it is destroyed; never one built by hand or of a subclass.
- A message names the argument and the element, and quotes a bounded piece of the value
  (_quote): it never raises and costs the same whatever the value's size.
- The calling Host is found by identity (_Library._calling_host): no object a caller gives or
  makes is tested for truth.
"""

import collections.abc
import ctypes
import glob
import math
import mmap
import os
import sys
import threading
import traceback
import weakref
from collections import namedtuple

import numpy as np

VAR_DOUBLE, VAR_VEC, VAR_MAT = 4, 5, 6
VAR_COMPLEX, VAR_CVEC, VAR_CMAT = 12, 13, 14
VAR_INT, VAR_IVEC, VAR_IMAT = 16, 17, 18
VAR_BOOL, VAR_BVEC, VAR_BMAT = 32, 33, 34

# Block type codes, for create.
SCI_BLOCK_FIR = 1
SCI_BLOCK_FIR_X = 2
SCI_BLOCK_LFSR = 3
SCI_BLOCK_COUNTER = 4
SCI_BLOCK_LSR = 5
SCI_BLOCK_BERT = 6
SCI_BLOCK_QAM_MOD = 7
SCI_BLOCK_QAM_DEM = 8
SCI_BLOCK_BIN2INT = 9
SCI_BLOCK_INT2BIN = 10
SCI_BLOCK_RMS = 11
SCI_BLOCK_RMS_X = 12
SCI_BLOCK_WGN = 13
SCI_BLOCK_WGN_X = 14
SCI_BLOCK_FIR_UP = 15
SCI_BLOCK_FIR_UP_X = 16
SCI_BLOCK_AMP = 17
SCI_BLOCK_AMP_X = 18
SCI_BLOCK_MIX = 19
SCI_BLOCK_MIX_X = 20
SCI_BLOCK_NCO = 21
SCI_BLOCK_VCO = 22
SCI_BLOCK_EJP = 23
SCI_BLOCK_AP2IQ = 24
SCI_BLOCK_IQ2AP = 25
SCI_BLOCK_CIRCBUFF = 26
SCI_BLOCK_CIRCBUFF_X = 27
SCI_BLOCK_PSK_MOD = 28
SCI_BLOCK_PSK_DEM = 29
SCI_BLOCK_SRC = 30
SCI_BLOCK_SRC_X = 31
SCI_BLOCK_CASDEC_X = 32
SCI_BLOCK_COFDM_MOD = 33
SCI_BLOCK_COFDM_DEM = 34
SCI_BLOCK_COFDM_MAP = 35
SCI_BLOCK_COFDM_DEMAP = 36
SCI_BLOCK_COFDM_SEL = 37
SCI_BLOCK_BINBUFF = 38
SCI_BLOCK_PAM_MOD = 39
SCI_BLOCK_PAM_DEM = 40
SCI_BLOCK_TEDG_X = 41
SCI_BLOCK_TYPE_COUNT = 41

# Parameter codes, for set and get. Code 6 has no name.
SCI_TYPE = 0
SCI_SIZE = 1
SCI_OUTPUT = 2
SCI_STATE = 3
SCI_TAPS = 4
SCI_PARAM_N = 5
SCI_SYMBOL_SIZE = 7
SCI_RESET_STATE = 8
SCI_PRBS = 9
SCI_LENGTH = 10
SCI_THRESHOLD = 11
SCI_FSM = 12
SCI_ADR = 13
SCI_CNT = 14
SCI_ACC_CNT = 15
SCI_METRICS = 16
SCI_SCALE = 17
SCI_MSB_FLAG = 18
SCI_SIGMA = 19
SCI_MEAN = 20
SCI_GAIN = 21
SCI_OFFSET = 22
SCI_ACC = 23
SCI_VEC = 24
SCI_PEEK_VEC = 25
SCI_PEEK_REV_VEC = 26
SCI_N_OF_ELEM = 27
SCI_WIN_TYPE = 28
SCI_DECIMATOR_ORDER = 29
SCI_COFDM_NFFT = 30
SCI_COFDM_CP = 31
SCI_COFDM_QAM_SIZE = 32
SCI_COFDM_PILOT_LEVEL = 33
SCI_COFDM_DATA_CARRIERS = 34
SCI_COFDM_PILOTS_CARRIERS = 35
SCI_COFDM_ZERO_CARRIERS = 36
SCI_COFDM_SEL_CARRIERS = 37
SCI_COFDM_DATA = 38
SCI_COFDM_PILOTS = 39
SCI_COFDM_CARRIERS = 40
SCI_COFDM_SYMBOL = 41
SCI_COFDM_SELECTED = 42
SCI_REVERSE_FLAG = 43
SCI_POLY = 44
SCI_SINGLETON = 45
SCI_DECIMATOR_RATE = 46
SCI_MODE = 47
SCI_QUANT = 48

# Command codes, for exec.
SCI_RESET = 1
SCI_SYNC = 2
SCI_CLEAR_CNT = 3

# Element type of each family, by the family's first code.
_FAMILY_DTYPE = {
    VAR_DOUBLE: np.float64,
    VAR_COMPLEX: np.complex128,
    VAR_INT: np.int32,
    VAR_BOOL: np.uint8,  # one byte 0 or 1
}


def family(code):
    """First code of the family that code belongs to, or None for no value code."""
    for first in _FAMILY_DTYPE:
        if first <= code <= first + 2:
            return first
    return None


INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1
_DOUBLE_EXACT = 2**53  # every integer up to this magnitude is a double


_FAMILY_NAMES = {VAR_DOUBLE: "real", VAR_COMPLEX: "complex", VAR_INT: "integer", VAR_BOOL: "boolean"}
_SHAPE_NAMES = ("scalar", "vector", "matrix")

_KIND_FAMILY = {"b": VAR_BOOL, "i": VAR_INT, "u": VAR_INT, "f": VAR_DOUBLE, "c": VAR_COMPLEX}
_PLAIN = frozenset((bool, int, float, complex))  # what every element becomes before numpy sees it
_PLAIN_KIND = {bool: "b", int: "i", float: "f", complex: "c"}
# Types are told apart by identity, through their ids: a metaclass may hash or compare a type as it likes.
_PLAIN_IDS = frozenset(map(id, _PLAIN))
_PLAIN_BY_ID = {id(t): t for t in _PLAIN}
_FLOAT_IDS = frozenset((id(float),))
_CLOCK_IDS, _ZERO_ONE = frozenset(map(id, (bool, int, float))), frozenset((0, 1))


def _type_ids(items):
    return set(map(id, map(type, items)))
_NOT_NUMBERS = (str, bytes, bytearray, memoryview, mmap.mmap)  # characters or bytes, not numbers
_NUMPY_NUMBERS = (np.number, np.bool_)  # numpy counts a time span among them: it is no number
_EXPECTED_NUMBER = "expected a number or an array of numbers (bool, int, float or complex)"
_DOUBLE_HOLDS = "expected a value that a double holds exactly (round it with float() first if that is meant)"
_CLOCK_TAKES = "a clock enable takes only 0, 1, True or False"

# An exact array of one of these element types holds only values its record can carry.
_OWN_FAMILY = {np.dtype(np.float64): VAR_DOUBLE, np.dtype(np.complex128): VAR_COMPLEX,
               np.dtype(np.int32): VAR_INT, np.dtype(np.bool_): VAR_BOOL}
_CODE_DTYPE = {first + k: np.dtype(dtype) for first, dtype in _FAMILY_DTYPE.items() for k in range(3)}
_SCALAR_CODES = frozenset(_FAMILY_DTYPE)
_MATRIX_CODES = frozenset(first + 2 for first in _FAMILY_DTYPE)
_BOOL_CODES = frozenset(range(VAR_BOOL, VAR_BOOL + 3))


def _describe(code):
    first = family(code)
    if first is None:
        return "code %d" % code
    return "code %d (%s %s)" % (code, _FAMILY_NAMES[first], _SHAPE_NAMES[code - first])


def _is(v, classes):
    """isinstance by v's own type: an object's __class__ may say anything of it."""
    return issubclass(type(v), classes)


# ---- rule: a message quotes a bounded piece of the value

_QUOTED_ITEMS = 6  # items of a sequence, and (times 4) characters or bytes of a string
_QUOTED_BITS = 128  # a wider int is quoted by its sign and size


_TYPE_NAME = type.__dict__["__name__"].__get__
_QUOTED_NAME = 60  # characters of a type's name


def _type_name(v):
    """The name of v's type as the type keeps it (a metaclass's __name__ is not asked), cut short."""
    name = _TYPE_NAME(type(v))
    return name if len(name) <= _QUOTED_NAME else name[:_QUOTED_NAME] + "..."


def _quote(v):
    """v as a message quotes it: a bounded piece of it, read without converting the whole value
    (a huge int by its sign and size, strings and bytes by their first items and length), so it
    costs the same whatever v's size, and never raises. Numbers are read as numpy holds them;
    no other object's own __repr__ is asked."""
    try:
        return _quoted(v, 2)
    except Exception:  # a released memoryview, a broken array: the type still names it
        return "<%s object>" % _type_name(v)


def _quoted(v, depth):
    kind = type(v)
    if kind is bool or kind is np.bool_:
        return "True" if v else "False"
    if issubclass(kind, np.generic):
        if not issubclass(kind, _NUMPY_NUMBERS) or issubclass(kind, np.timedelta64):
            return "<%s scalar>" % _type_name(v)
        held = np.asarray(v)
        if held.dtype.kind == "O":
            return "<%s scalar>" % _type_name(v)
        return repr(held[()])  # the value stored, as a numpy scalar of numpy's own type
    if issubclass(kind, int):
        n = int.__index__(v)
        if n.bit_length() <= _QUOTED_BITS:
            return int.__repr__(n)
        return "%s<int of %d bits>" % ("-" if n < 0 else "", n.bit_length())
    if issubclass(kind, float):
        return float.__repr__(v)
    if issubclass(kind, complex):
        return complex.__repr__(complex(_REAL(v), _IMAG(v)))
    if issubclass(kind, (str, bytes, bytearray)):
        base = str if issubclass(kind, str) else bytes if issubclass(kind, bytes) else bytearray
        n, limit = base.__len__(v), 4 * _QUOTED_ITEMS
        head = base.__getitem__(v, slice(0, limit))
        text = repr(bytes(head) if base is bytearray else head)
        unit = "characters" if base is str else "bytes"
        return text if n <= limit else "%s... (%d %s)" % (text, n, unit)
    if kind is memoryview:
        return "<memoryview of %d bytes>" % v.nbytes
    if issubclass(kind, np.ndarray):
        plain = np.ndarray.view(v, np.ndarray)
        return "<%s of shape %s and dtype %s>" % (_type_name(v), plain.shape, _dtype_text(plain.dtype))
    if issubclass(kind, Block):
        return Block.__repr__(v)
    if kind is range:
        return "range(%s, %s, %s)" % tuple(_quoted(p, 0) for p in (v.start, v.stop, v.step))
    fractions = sys.modules.get("fractions")  # not imported here: no Fraction exists before its module does
    if fractions is not None and kind is fractions.Fraction:
        return "Fraction(%s, %s)" % (_quoted(v.numerator, 0), _quoted(v.denominator, 0))
    if v is None:
        return "None"
    if issubclass(kind, (list, tuple)):
        base = list if issubclass(kind, list) else tuple
        n = base.__len__(v)
        if depth == 0:
            return "<%s of %d items>" % (_type_name(v), n)
        items = [_quoted(e, depth - 1) for e in base.__getitem__(v, slice(0, _QUOTED_ITEMS))]
        more = ", ..." if n > _QUOTED_ITEMS else ""
        text = ("[%s%s]" if base is list else "(%s%s)") % (", ".join(items), more)
        return text if n <= _QUOTED_ITEMS else "%s (%d items)" % (text, n)
    return "<%s object>" % _type_name(v)


def _dtype_text(dtype):
    """A dtype as a message names it, cut short: a record's fields are not spelled out."""
    text = dtype.str if dtype.names is not None or dtype.subdtype is not None else str(dtype)
    return text if len(text) <= _QUOTED_NAME else text[:_QUOTED_NAME] + "..."


def _text_of(e):
    """An exception's text, cut short: it may quote a value of any size."""
    try:
        text = str(e)
        limit = 40 * _QUOTED_ITEMS
        n = str.__len__(text)
        head = str.__getitem__(text, slice(0, limit))  # a plain str, whatever str's subclass says
    except Exception:
        return "<%s>" % _type_name(e)
    return head if n <= limit else "%s... (%d characters)" % (head, n)


def _where(at):
    return " at index %s" % _index(at) if at else ""


def _index(at):
    return at[0] if len(at) == 1 else str(at)


def _not_a_number(name, v, at=()):
    return TypeError("%s: %s, got %s %s%s" % (name, _EXPECTED_NUMBER, _type_name(v), _quote(v), _where(at)))


def _masked(name, at):
    return ValueError("%s: the element%s is masked; expected no masked element (fill them first, e.g. with .filled())"
                      % (name, _where(at)))


def _too_many_dimensions(name, at, what, dims):
    expected = "expected a scalar, a vector or a matrix (at most 2 dimensions)"
    if not at:
        return ValueError("%s: a %d-D %s; %s" % (name, dims, what, expected))
    return ValueError("%s: %d dimensions or more: a%s %s%s; %s"
                      % (name, dims, "n" if what[0] in "aeiou" else "", what, _where(at), expected))


def _foreign(name, at, what, fn, *args):
    """fn(*args), where fn runs the value's own code: what it raises names the argument."""
    try:
        return fn(*args)
    except MemoryError:
        raise
    except Exception as e:
        raise TypeError("%s: %s%s raised %s: %s" % (name, what, _where(at), _type_name(e), _text_of(e))) from e


def c_int(value, name):
    """value as a Python int that a C int holds unchanged: ctypes would wrap a wider one silently.

    A bool is no code. A code is read as numpy holds it: an int subclass as the int it is, a
    numpy integer (a subclass's too), a 0-d integer array or an integer buffer as the value
    stored in it; no number's own __index__ or __int__ is asked, so the number checked is the
    number sent."""
    if type(value) is int:
        n = value
    else:
        n = None
        if _is(value, int) and not _is(value, bool):
            n = int.__index__(value)
        elif not _is(value, (bool, np.bool_)):
            try:
                met = _as_numpy_holds_it(value, name)
            except (TypeError, ValueError):  # no number as numpy holds it, whatever its shape or size
                met = None
            if type(met) is np.ndarray and met.ndim == 0 and met.dtype.kind in "iu":
                n = int(met.item())
        if type(n) is not int:
            raise TypeError("%s: expected an integer, got %s %s" % (name, _type_name(value), _quote(value)))
    if not INT32_MIN <= n <= INT32_MAX:
        raise ValueError("%s: %s does not fit a 32-bit C int (%d ... %d)" % (name, _quote(n), INT32_MIN, INT32_MAX))
    return n


# ---- rule: rows are counted as they are met


def _fits(shape, size):
    """Whether a record holds an array of shape and size: it counts rows, columns and their
    product in 32 bits. Where the product fits and is not 0, so does each dimension."""
    return size <= INT32_MAX and (size > 0 or max(shape, default=0) <= INT32_MAX)


def _check_extent(shape, size, name):
    if _fits(shape, size):
        return
    if len(shape) == 2 and max(shape) > INT32_MAX:
        raise ValueError("%s: %d x %d elements; a record counts rows and columns in 32 bits" % ((name,) + shape))
    n = math.prod(shape)
    text = "%d x %d = %d" % (shape + (n,)) if len(shape) == 2 else "%d" % n
    raise ValueError("%s: %s elements; at most %d fit a record" % (name, text, INT32_MAX))


class _Count:
    """A value's elements, counted as its rows are met, at every level: a number counts 1, an
    array its size, a sequence its len() until its own rows are met in its place. The value is
    refused at the row whose count passes what a record holds, before any later row is made,
    walked or copied."""

    __slots__ = ("total", "name")

    def __init__(self, name):
        self.total, self.name = 0, name

    def met(self, count, at):
        self.total += count
        if not _fits((self.total,), self.total):
            raise ValueError("%s: %d elements; at most %d fit a record%s"
                             % (self.name, self.total, INT32_MAX, " (counted to index %s)" % _index(at) if at else ""))

    def rows_of(self, seq, n, at):
        """The rows of a sequence of len() n (counted already), iterated once and met as they
        come: each read as numpy holds it and counted in the sequence's place."""
        name = self.name
        if type(seq) is list or type(seq) is tuple:
            items = list(seq)
            if len(items) == n and _type_ids(items) <= _PLAIN_IDS:
                return items  # numbers count 1 each: the len() counted them
        else:
            items = _Items(_foreign(name, at, "iterating over it", iter, seq), n + 1, name, at)
        rows = []
        self.total -= n
        for i, item in enumerate(items):
            if len(rows) == n:
                raise _length_changed(name, seq, at, "more", n)
            if id(type(item)) in _PLAIN_IDS:
                self.total += 1
                rows.append(item)
                continue
            row = _as_numpy_holds_it(item, name, at + (i,))
            self.met(_size(row), at + (i,))
            rows.append(row)
        if len(rows) != n:
            raise _length_changed(name, seq, at, len(rows), n)
        return rows


class _Items:
    """Iterates an iterator once, up to limit items; what the iterator raises names the value."""

    __slots__ = ("it", "left", "name", "at")

    def __init__(self, it, limit, name, at):
        self.it, self.left, self.name, self.at = it, limit, name, at

    def __iter__(self):
        return self

    def __next__(self):
        if self.left == 0:
            raise StopIteration
        self.left -= 1
        item = _foreign(self.name, self.at, "iterating over it", next, self.it, _ABSENT)
        if item is _ABSENT:
            raise StopIteration
        return item


def _length_changed(name, seq, at, got, n):
    return ValueError("%s: %s%s gave %s elements where its len() is %d; expected a sequence that keeps its length"
                      % (name, _type_name(seq), _where(at), got, n))


def _size(met):
    if type(met) is np.ndarray:
        return met.size
    if type(met) is _Sequence:
        return met.length
    return 1


def _len(value, name, at):
    try:
        return _foreign(name, at, "len()", len, value)
    except TypeError as e:
        if isinstance(e.__cause__, OverflowError):  # range(2**64): more than any index counts
            raise ValueError("%s: more elements than len() counts%s; at most %d fit a record"
                             % (name, _where(at), INT32_MAX)) from None
        raise


# ---- rule: an object is asked for its array once


class _Presenting:
    """Holds the one answer an object gave for its array, for numpy to read that and nothing else."""

    def __init__(self, attribute, answer, owner):
        setattr(self, attribute, answer)
        self.owner = owner  # the memory an interface points into stays alive


_ARRAY_ATTRIBUTES = ("__array_struct__", "__array_interface__", "__array__")  # numpy's order
_ABSENT = object()


def _array_of(v, name, at):
    """The array v presents itself as, or None: its array attributes are looked up in numpy's
    order, and the first one present is read once and is what numpy reads."""
    for attribute in _ARRAY_ATTRIBUTES:
        answer = _foreign(name, at, "looking for " + attribute, getattr, v, attribute, _ABSENT)
        if answer is not _ABSENT:
            return _foreign(name, at, "reading it as an array", np.asanyarray, _Presenting(attribute, answer, v))
    return None


# ---- rule: a value is read as numpy holds it


_Sequence = namedtuple("_Sequence", "value length")


def _as_numpy_holds_it(v, name, at=(), arrays=True):
    """v read once, as numpy holds it: a Python bool, int, float or complex for a number of one
    of those types (a subclass's too: the number it holds, never what its own methods say); a
    plain ndarray over the memory of an array, a numpy scalar (as np.asarray reads the value
    stored in it), an object's buffer, or an object presenting itself as an array (asked once);
    or a _Sequence with its len() for a sequence. Where arrays is false only numbers, numpy
    scalars and arrays are read: nothing is asked for its array. The ndarray's dimensions add to
    those of the rows around it (at is where v sits), its size is within what a record holds,
    and a masked array has no masked element. Anything else is refused."""
    kind = type(v)
    if id(kind) in _PLAIN_IDS:
        return v
    if issubclass(kind, np.ndarray):
        return _plain(v, name, at)
    if issubclass(kind, np.generic):
        if not issubclass(kind, _NUMPY_NUMBERS) or issubclass(kind, np.timedelta64):  # nor a string or a record
            raise _not_a_number(name, v, at)
        held = np.asarray(v)  # numpy reads the value stored, asking the scalar nothing
        if held.dtype.kind == "O":  # numpy holds the object itself (its first base is no numpy type)
            raise _not_a_number(name, v, at)
        return _plain(held, name, at)
    if issubclass(kind, int):
        return int.__index__(v)
    if issubclass(kind, float):
        return float.__float__(v)
    if issubclass(kind, complex):
        return complex(_REAL(v), _IMAG(v))
    if issubclass(kind, _NOT_NUMBERS):
        raise _not_a_number(name, v, at)
    if kind is not list and kind is not tuple:
        buffer = _foreign(name, at, "reading its buffer", _buffer_of, v)
        if buffer is not None:  # numpy reads an object's buffer before anything else it offers
            return _plain(_foreign(name, at, "reading its buffer as an array", np.asarray, buffer), name, at)
    if not arrays:  # an element of an array of objects is a number or nothing
        raise _not_a_number(name, v, at)
    if kind is not list and kind is not tuple:
        given = _array_of(v, name, at)
        if given is not None:
            return _plain(given, name, at)
        if not _foreign(name, at, "looking at its type", _read_as_a_sequence, kind):
            raise _not_a_number(name, v, at)
    if len(at) == 2:
        raise _too_many_dimensions(name, at, "sequence", 3)
    return _Sequence(v, _len(v, name, at))


_REAL, _IMAG = complex.real.__get__, complex.imag.__get__


def _buffer_of(v):
    """v's buffer, as a memoryview, or None if it has none (a Python class cannot give one)."""
    try:
        return memoryview(v)
    except TypeError:
        return None


def _read_as_a_sequence(kind):
    """Whether numpy reads an object of kind as a sequence: one with items by index and a length
    (a mapping's items are its values, not its keys, which iteration gives: it is none)."""
    if issubclass(kind, collections.abc.Sequence):
        return True
    return (callable(getattr(kind, "__getitem__", None)) and callable(getattr(kind, "__len__", None))
            and not issubclass(kind, (dict, collections.abc.Mapping)))


def _plain(given, name, at):
    """An array as a plain ndarray view of its memory, whose dtype, shape and strides are fixed
    when it is taken: neither a subclass's own attributes nor another thread changing the array
    in place reach it. A masked array's mask is read where numpy's masked arrays keep it."""
    plain = np.ndarray.view(given, np.ndarray)
    if len(at) + plain.ndim > 2:
        raise _too_many_dimensions(name, at, "array of shape %s" % (plain.shape,), len(at) + plain.ndim)
    _check_extent(plain.shape, plain.size, name)
    if _is(given, np.ma.MaskedArray):
        masked = _mask_of(given, plain, name, at)
        if masked is not None:
            raise _masked(name, at + masked)
    return plain


def _mask_of(given, plain, name, at):
    """Where a masked array's first masked element is (None if none is), its mask read once
    where numpy's masked arrays keep it (_mask) and paired with the data element by element in
    C order, as numpy pairs them; any non-zero byte of it is True."""
    mask = _foreign(name, at, "reading its mask", getattr, given, "_mask", np.ma.nomask)
    if type(mask) in (bool, np.bool_):  # np.ma.nomask is False
        return (0,) * plain.ndim if mask and plain.size else None
    if _is(mask, np.ndarray):
        bits = np.ndarray.view(mask, np.ndarray)
        if bits.dtype.kind == "b" and bits.size == plain.size:
            bits = bits.view(np.uint8).reshape(plain.shape)
            return _first(bits)
    raise TypeError("%s: a masked array whose mask is not a boolean array of its size%s" % (name, _where(at)))


def _number(v, name, at):
    """An element that must be one number, read as numpy holds it (a 0-d array included)."""
    met = _as_numpy_holds_it(v, name, at, arrays=False)
    if type(met) is np.ndarray:
        if met.ndim or met.dtype.kind == "O":  # an array of objects inside one holds no number of its own
            raise _not_a_number(name, v, at)
        return _private_copy(met, name, at).item()
    return met


def _private_copy(plain, name, at=()):
    """A private C-ordered copy of an array read by _plain, in native byte order, whose elements
    are the numbers numpy holds: bools in bytes 0 and 1, an object array's elements as Python
    numbers, long doubles as the doubles they equal (any other is refused). It is made before
    its elements are looked at, so nothing the caller does meanwhile reaches it."""
    kind = plain.dtype.kind
    if kind not in "biufcO":
        raise TypeError("%s: %s, got an array of %s%s" % (name, _EXPECTED_NUMBER, _dtype_text(plain.dtype), _where(at)))
    if kind == "b":
        return _bool_bytes(plain)
    arr = np.array(plain, order="C", copy=True)
    if kind == "O":
        return _from_elements([_number(v, name, at + i) for i, v in np.ndenumerate(arr)], arr.shape)
    with np.errstate(all="ignore"):  # what the caller's numpy settings say of NaN is no refusal here
        if not arr.dtype.isnative:
            arr = arr.astype(arr.dtype.newbyteorder("="))
        if kind in "fc" and arr.dtype.itemsize > {"f": 8, "c": 16}[kind]:
            # long doubles: only values that a double holds go, never rounded
            narrow = arr.astype(np.float64 if kind == "f" else np.complex128)
            pairs = [(arr.real, narrow.real), (arr.imag, narrow.imag)] if kind == "c" else [(arr, narrow)]
            bad = np.zeros(arr.shape, bool)
            for wide, short in pairs:
                bad |= (wide != short) & (wide == wide)  # NaN is NaN at any width
            _refuse_element(name, arr, bad, "is not exactly representable as a double", _DOUBLE_HOLDS, at)
            arr = narrow
    return arr


def _bool_bytes(plain):
    """A private C-ordered copy of a bool array in bytes 0 and 1, as numpy reads it (any
    non-zero byte is True). It is copied before it is checked: a byte another thread writes
    into the array meanwhile never reaches the library, which refuses any but 0 and 1."""
    copy = plain.copy()
    size = copy.size
    if size <= 16:
        zero_one = not copy.tobytes().strip(b"\0\1")
    elif size <= 4096:
        zero_one = not copy.tobytes().translate(None, b"\0\1")
    else:
        zero_one = not (copy.view(np.uint8) > 1).any()
    return copy if zero_one else copy.view(np.uint8).astype(bool)


def _read(value, name, code=None, as_is=True):
    """value as numpy holds it, read once, as an array of at most 2 dimensions and 2**31 - 1
    elements (checked against a forced code's shape before anything is copied): the caller's own
    array where it goes as it is (an exact float64, complex128 or int32 array, C-contiguous and
    aligned, of one or two dimensions, unless as_is is false), else a private C-ordered copy of
    the numbers it holds.

    The copy holds exactly the values given, each read as numpy holds it before numpy converts
    anything: bool, int, float or complex elements, or, where no numpy type holds them all (an
    integer too wide for 64 bits, or one a double cannot hold beside a float), those Python
    numbers, so that _judge can name the one it refuses."""
    kind = type(value)
    if kind is np.ndarray:
        plain = value.view()  # this view's layout is fixed: another thread may change value's
        if 1 <= plain.ndim <= 2 and _fits(plain.shape, plain.size):
            own = _OWN_FAMILY.get(plain.dtype)
            if own is not None and (code is None or code == own + plain.ndim):
                if own == VAR_BOOL:
                    return _bool_bytes(plain)
                flags = plain.flags
                if as_is and flags.c_contiguous and flags.aligned:
                    return plain
    elif kind is list:
        items = value[:]  # a list of plain numbers: each counts 1, and each is the number it is
        ids = _type_ids(items)
        if ids and ids <= _PLAIN_IDS and _fits((len(items),), len(items)):
            if code is not None:
                _check_shape((len(items),), code, name)
            if ids == _FLOAT_IDS:  # what _from_elements picks for floats alone, without the picking
                return np.array(items, np.float64)
            return _from_elements(items, None, set(map(_PLAIN_BY_ID.__getitem__, ids)))
    met = _as_numpy_holds_it(value, name)
    if type(met) is np.ndarray:
        _check_shape(met.shape, code, name)
        return _private_copy(met, name)
    if type(met) is _Sequence and met.length != 1 and code in _SCALAR_CODES and type(met.value) is not list and type(met.value) is not tuple:
        # no sequence of other than one item holds exactly one element: refused before it is iterated
        raise ValueError("%s: a sequence of %d items; %s takes exactly one element"
                         % (name, met.length, _describe(code)))
    count = _Count(name)
    count.met(_size(met), ())
    parts = []
    return _assemble(parts, _walk(met, name, (), parts, count, code))  # _walk checked the shape


def _walk(met, name, at, parts, count, code=None):
    """Adds a value's elements to parts row by row, each as the Python number it stands for, or
    an array row as a private copy; returns the value's shape. met is what _as_numpy_holds_it
    made of the value, at where it sits in the whole; a forced code's shape is checked as soon
    as the rows' extents are known, before any is walked."""
    if type(met) is np.ndarray:
        arr = _private_copy(met, name, at)
        parts.append(arr.item() if arr.ndim == 0 else arr)
        return arr.shape
    if type(met) is not _Sequence:
        parts.append(met)
        return ()
    value, n = met
    rows = count.rows_of(value, n, at)
    extents = [_extent(row) for row in rows]
    _check_rectangular(value, at, extents, name)  # before any row is walked
    if not at:
        _check_shape((n,) + (extents[0] if extents else ()), code, name)
    shapes = [_walk(row, name, at + (i,), parts, count) for i, row in enumerate(rows)]
    _check_rectangular(value, at, shapes, name)
    return (n,) + (shapes[0] if shapes else ())


def _extent(met):
    """What is known of a met row's shape before it is walked: its length, for a sequence."""
    if type(met) is np.ndarray:
        return met.shape
    return (met.length,) if type(met) is _Sequence else ()


def _check_rectangular(value, at, shapes, name):
    for i, shape in enumerate(shapes):
        if shape != shapes[0]:
            raise ValueError("%s: %s%s is not a rectangular array of numbers (index %d has shape %s, index 0 %s)"
                             % (name, _quote(value), _where(at), i, shape, shapes[0]))


def _holding_dtype(kinds, int_range, rounds):
    """The numpy type that holds elements of kinds ("b", "i", "f", "c") unchanged, as numpy would
    pick it, or object where none does. int_range() gives the integers' least and greatest,
    rounds() whether a double would round one of them."""
    if "c" in kinds and len(kinds) > 1:
        return object  # each element keeps the kind it was given, so that _judge names a complex one
    if "c" in kinds or "f" in kinds:
        return object if "i" in kinds and rounds() else np.complex128 if "c" in kinds else np.float64
    if "i" in kinds:
        lo, hi = int_range()
        return np.int64 if -(2**63) <= lo and hi < 2**63 else np.uint64 if 0 <= lo and hi < 2**64 else object
    return np.bool_ if kinds else np.float64  # an empty value is real, as numpy makes it


def _from_elements(values, shape, types=None):
    """Python numbers (row by row) as an array of shape (None: as they are), of the type
    _holding_dtype picks; types is the set of their types, where it is known."""
    kinds = set(map(_PLAIN_KIND.__getitem__, set(map(type, values)) if types is None else types))
    dtype = _holding_dtype(kinds, lambda: (min(values), max(values)),
                           lambda: not all(_exact_in_double(v) for v in values if type(v) is int))
    arr = np.array(values, dtype)
    return arr if shape is None else arr.reshape(shape)


def _assemble(parts, shape):
    """Python numbers and arrays (row by row) as one array of shape, as _from_elements makes it:
    the arrays are joined as they are where one numpy type holds all of them."""
    if not any(type(p) is np.ndarray for p in parts):
        return _from_elements(parts, shape)
    chunks, run = [], []  # runs of Python numbers become arrays too
    for p in parts + [None]:
        if type(p) is np.ndarray or p is None:
            if run:
                chunks.append(_from_elements(run, (len(run),)))
                run = []
            if p is not None:
                chunks.append(p)
        else:
            run.append(p)
    filled = [c for c in chunks if c.size]
    # an empty array keeps its kind, as numpy joins it: [np.zeros(0, complex)] is complex; an
    # empty object array has none
    kinds = {"i" if c.dtype.kind == "u" else c.dtype.kind for c in chunks if c.size or c.dtype.kind != "O"}
    dtype = object if "O" in kinds else _holding_dtype(
        kinds, lambda: (min((int(c.min()) for c in filled if c.dtype.kind in "iu"), default=0),
                        max((int(c.max()) for c in filled if c.dtype.kind in "iu"), default=0)),
        lambda: any(_inexact_ints(c).any() for c in filled))
    if dtype is object:  # the Python numbers, for _judge to name the one it refuses
        return _from_elements([v for c in chunks for v in c.ravel().tolist()], shape)
    with np.errstate(all="ignore"):
        return np.concatenate([c.ravel() for c in chunks], dtype=dtype, casting="unsafe").reshape(shape)


def _check_shape(shape, code, name):
    """Refuses a value of shape that a forced code's shape would cut: a scalar code reads one
    element and a vector code would flatten a matrix."""
    if code is None:
        return
    first = family(code)
    if first is None:
        return
    size = math.prod(shape)
    if code == first and size != 1:
        dims = " (%d x %d)" % shape if len(shape) == 2 else ""
        raise ValueError("%s: %d elements%s; %s takes exactly one" % (name, size, dims, _describe(code)))
    if code == first + 1 and len(shape) == 2 and min(shape) > 1:
        raise ValueError("%s: a %d x %d matrix; %s takes one row or one column"
                         % ((name,) + shape + (_describe(code),)))


# ---- rule: each element is judged against the record's family


def _judge(arr, code, name, clock=False):
    """(array, code): arr's elements as code's family stores them, or an exception naming the
    first element that family would change. Without a code the family follows the elements (a
    clock enable's is boolean); an unknown code keeps them as they are, for the library to
    refuse the code. arr is C-ordered and native, as _read makes it, and so is the result."""
    kind = arr.dtype.kind
    if clock:
        code = VAR_BMAT if arr.ndim == 2 else VAR_BVEC
        if kind in "iu":  # as a list of 0 and 1 comes: no numpy error context needed
            arr = _clock_bits(arr, name)
        elif kind != "b":  # a bool array is a private copy in bytes 0 and 1 already
            if kind in "cO":
                _refuse_complex(arr, code, name, clock)
            with np.errstate(all="ignore"):
                arr = _clock_bits(arr, name)
        return (arr.reshape(-1) if arr.ndim == 0 else arr), code
    own = _OWN_FAMILY.get(arr.dtype)
    if own is not None and (code is None or code == own + arr.ndim):
        return arr, own + arr.ndim  # every value it can hold is valid
    if code is None:
        code = _natural_family(arr) + arr.ndim
    with np.errstate(all="ignore"):  # what the caller's numpy settings say of NaN is no refusal here
        return _judged(arr, kind, code, name), code


def _clock_bits(arr, name):
    _refuse_element(name, arr, _not_zero_or_one(arr), "is not 0 or 1", _CLOCK_TAKES)
    return arr.astype(bool)


def _judged(arr, kind, code, name):
    """_judge's checks and conversion for a value that is not of its record's own type."""
    first = family(code)
    if first is None:
        return _as_they_are(arr, code, name)
    if first != VAR_COMPLEX and kind in "cO":
        _refuse_complex(arr, code, name, False)
    if first == VAR_INT:
        return _as_int32(arr, code, name)
    if first == VAR_BOOL:
        if kind != "b":
            takes = "%s takes only 0, 1, True or False" % _describe(code)
            _refuse_element(name, arr, _not_zero_or_one(arr), "is not 0 or 1", takes)
        return arr.astype(np.uint8)
    takes = "%s takes %s values" % (_describe(code), _FAMILY_NAMES[first])
    _refuse_element(name, arr, _inexact_ints(arr), "is not exactly representable as a double", takes)
    return arr.astype(_FAMILY_DTYPE[first])


def _refuse_complex(arr, code, name, clock):
    """A complex element would lose its imaginary part (even a zero one: it is complex)."""
    kind = arr.dtype.kind
    if kind == "c":
        i = (0,) * arr.ndim if arr.size else None
    elif kind == "O":
        i = _first(_each(arr, lambda v: type(v) is complex))
        if i is None:
            return
    else:
        return
    if clock:
        problem, expected = "complex values", _CLOCK_TAKES
    else:
        problem = "complex values cannot go with %s: the imaginary part would be lost" % _describe(code)
        expected = "send %s values or a complex code" % _FAMILY_NAMES[family(code)]
    if i is None:  # an empty complex array is complex all the same
        raise TypeError("%s: %s; %s" % (name, problem, expected))
    raise TypeError("%s: %s; %s%s is complex; %s" % (name, problem, _quote(arr[i].item() if kind == "c" else arr[i]),
                                                    _where(i), expected))


def _first(flags):
    """The index of the first element set in a boolean array (C order), or None."""
    flat = flags.reshape(-1).view(np.uint8)
    k = int(flat.argmax()) if flat.size else 0
    if not flat.size or not flat[k]:
        return None
    return tuple(int(j) for j in np.unravel_index(k, flags.shape))


def _natural_family(arr):
    kind = arr.dtype.kind
    if kind == "O":
        kinds = set(map(type, arr.flat))
        kind = "c" if complex in kinds else "f" if float in kinds else "i"
    return _KIND_FAMILY[kind]


def _each(arr, test):
    """test on every element of an object array, as a boolean array of the same shape."""
    return np.array([bool(test(v)) for v in arr.flat], dtype=bool).reshape(arr.shape)


def _refuse_element(name, arr, bad, problem, expected, at=()):
    """Raises ValueError naming the first element of arr where bad is set, if there is one."""
    i = None if bad is None else _first(bad)
    if i is None:
        return
    v = arr[i]
    v = v.item() if isinstance(v, np.generic) else v
    raise ValueError("%s: %s%s %s; %s" % (name, _quote(v), _where(at + i), problem, expected))


def _not_zero_or_one(arr):
    """Where arr's elements are other than 0 or 1 (None where none is)."""
    if arr.size <= 64 and set(arr.tolist() if arr.ndim == 1 else arr.ravel().tolist()) <= {0, 1}:
        return None
    if arr.dtype.kind == "O":
        return _each(arr, lambda v: not (v == 0 or v == 1))
    bad = arr != 0
    bad &= arr != 1
    return bad


def _exact_in_double(v):
    """Whether a double holds the Python int v."""
    if -_DOUBLE_EXACT <= v <= _DOUBLE_EXACT:
        return True
    try:
        return int(float(v)) == v
    except OverflowError:
        return False


def _inexact_ints(arr):
    """Where arr holds an integer that a double would round."""
    kind = arr.dtype.kind
    if kind == "O":
        return _each(arr, lambda v: type(v) is int and not _exact_in_double(v))
    inexact = np.zeros(arr.shape, bool)
    if kind in "iu":
        # only integers beyond 2**53 can round: look at those one by one. The bounds are of the
        # array's own kind: numpy compares a 0-d uint64 with a Python int in doubles, where
        # 2**53 + 1 is 2**53
        if kind == "u":
            big = arr > np.uint64(_DOUBLE_EXACT)
        else:
            big = (arr > np.int64(_DOUBLE_EXACT)) | (arr < np.int64(-_DOUBLE_EXACT))
        if big.any():
            inexact[big] = [not _exact_in_double(v) for v in arr[big].tolist()]
    return inexact


def _as_int32(arr, code, name):
    expected = "%s takes whole numbers from %d to %d" % (_describe(code), INT32_MIN, INT32_MAX)
    kind = arr.dtype.kind
    if kind == "b":
        return arr.astype(np.int32)
    if kind in "fO":
        if kind == "O":
            reals = _each(arr, lambda v: type(v) is float)
            wide = np.where(reals, arr, 0.0).astype(np.float64)
        else:
            # compare in double at least: float32 rounds 2**31 - 1 up to 2**31
            wide = arr if arr.dtype.itemsize >= 8 else arr.astype(np.float64)
        finite = np.isfinite(wide)
        _refuse_element(name, arr, ~finite, "is not a finite number", expected)
        _refuse_element(name, arr, np.floor(wide) != wide, "is not a whole number (it would be truncated)", expected)
        if kind == "O":
            outside = _each(arr, lambda v: not INT32_MIN <= v <= INT32_MAX)
        else:
            outside = (wide < INT32_MIN) | (wide > INT32_MAX)
    elif kind == "u":
        outside = arr > INT32_MAX
    else:
        outside = (arr < INT32_MIN) | (arr > INT32_MAX)
    _refuse_element(name, arr, outside, "is outside the 32-bit integer range", expected)
    return arr.astype(np.int32)


def _as_they_are(arr, code, name):
    """arr for an unknown code: the library refuses the code, so only what numpy cannot hold is refused here."""
    expected = "%s names no element type" % _describe(code)
    if arr.dtype.kind == "O":
        if _natural_family(arr) == VAR_INT:
            # no integer element holds them all: name the one outside the type the others need
            if min(arr.flat) < 0:
                too_wide = _each(arr, lambda v: not -(2**63) <= v < 2**63)
            else:
                too_wide = _each(arr, lambda v: v >= 2**64)
            _refuse_element(name, arr, too_wide, "is too wide for any integer element", expected)
        _refuse_element(name, arr, _inexact_ints(arr), "is not exactly representable as a double", expected)
    return arr


class PyVar(ctypes.Structure):
    _fields_ = [
        ("data", ctypes.c_void_p),
        ("rows", ctypes.c_int32),
        ("cols", ctypes.c_int32),
        ("sci_type", ctypes.c_int32),
        ("p_var", ctypes.c_void_p),
    ]


ALLOCATOR = ctypes.CFUNCTYPE(ctypes.c_void_p, PyVar)
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_int)

# What the allocator was asked for, and the buffer it gave.
Allocation = namedtuple("Allocation", "rows cols sci_type p_var buffer")

_HANDLE, _CODE, _RECORD = ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(PyVar)
_SIGNATURES = {
    "scipy_init": ([ALLOCATOR, ERROR_HANDLER], ctypes.c_int),
    "scipy_create": ([_CODE], _HANDLE),
    "scipy_set": ([_HANDLE, _CODE, _RECORD], None),
    "scipy_get": ([_HANDLE, _CODE], None),
    "scipy_exec": ([_HANDLE, _CODE], None),
    "scipy_gen": ([_HANDLE, _RECORD], None),
    "scipy_proc": ([_HANDLE, _RECORD, _RECORD], None),
    "scipy_destroy": ([_HANDLE], None),
}
_ON_A_BLOCK = frozenset(("scipy_set", "scipy_get", "scipy_exec", "scipy_gen", "scipy_proc", "scipy_destroy"))
_MAKE_RESULTS = frozenset(("scipy_get", "scipy_gen", "scipy_proc"))


def find_library(build_dir):
    """libtandrel_capi.so under a build directory (a relative one is taken from the current directory)."""
    direct = os.path.join(build_dir, "hosts", "python", "libtandrel_capi.so")
    if os.path.exists(direct):
        return direct
    found = glob.glob(os.path.join(build_dir, "**", "libtandrel_capi.so"), recursive=True)
    if not found:
        raise FileNotFoundError("libtandrel_capi.so not found under " + build_dir)
    return found[0]


def load(path):
    """The library at path with its exports declared (no callbacks registered, no lock: Host adds those)."""
    lib = ctypes.CDLL(path)
    for name, (args, res) in _SIGNATURES.items():
        fn = getattr(lib, name)
        fn.argtypes, fn.restype = args, res
    return lib


def report_error(text, info, err):
    """Default error handler: the process ends right after it, so write unbuffered."""
    line = "HANDLER text=%r info=%d err=%d\n" % (text.decode(), info, err)
    try:
        sys.stdout.flush()  # Python's own lines first, where there is a stdout to flush
    except (AttributeError, ValueError, OSError):
        pass
    os.write(1, line.encode())
    return 0



# ---- records: every value and clock enable is read, then judged, on one path

_char_at = ctypes.c_char.from_buffer


def _address(arr):
    """The address of a C-contiguous array's first element (never null, an empty one's too)."""
    try:
        return ctypes.addressof(_char_at(arr))  # the quick way, for a writable array of elements
    except (TypeError, ValueError):
        return arr.ctypes.data


def _pyvar(arr, code):
    """The record of arr as code: a matrix keeps its rows and columns, anything else is a column."""
    if arr.ndim == 2:
        rows, cols = arr.shape
    else:
        rows, cols = arr.size, 1
    return PyVar(_address(arr) if rows and cols else None, rows, cols, code, None)


def _value(value, code, name):
    """(array, code) for a value: read as numpy holds it, then judged against its record."""
    if code is not None:
        code = c_int(code, "code")
    return _judge(_read(value, name, code), code, name)


def _clock(ce, name):
    """(array, code) for a clock enable: read as any value is, then judged as booleans."""
    if type(ce) is list:  # the common form, 0s and 1s in a list: what _judge makes of it, made at once
        items = ce[:]
        if _type_ids(items) <= _CLOCK_IDS and set(items) <= _ZERO_ONE and len(items) <= INT32_MAX:
            return np.array(items, np.bool_), VAR_BVEC
    return _judge(_read(ce, name, None, False), None, name, True)  # converted, so copied before it is checked


def _argument(name):
    """The argument's name as messages give it: a plain str, cut short."""
    if not _is(name, str):
        raise TypeError("name: expected a str, got %s %s" % (_type_name(name), _quote(name)))
    return str.__getitem__(name, slice(0, _QUOTED_NAME))


def record(value, code=None, name="value"):
    """A PyVar describing value, and the array that must outlive the call.

    Without a code, the code follows the value: bools give a boolean, ints an integer, floats
    a real and complex numbers a complex code; a Python or numpy scalar gives a scalar code, a
    1-D array a vector code, a 2-D array a matrix code. With a code, the elements are stored as
    that code's family wants them; a scalar code takes exactly one element and a vector code a
    vector or a matrix of one row or column; an unknown code keeps the value's own elements,
    for the library to refuse. A value that the conversion would change raises (see the
    module's docstring) before anything is sent; name is the argument the message names.
    """
    arr, code = _value(value, code, _argument(name))
    return _pyvar(arr, code), arr


def clock(ce, name="ce"):
    """A clock enable as a boolean array: a matrix stays one (the two-column input and output
    clocks), anything else becomes a vector. Elements must be 0, 1, True or False."""
    return _clock(ce, _argument(name))[0]


def clock_record(ce, name="ce"):
    """A clock enable's PyVar (a boolean vector or matrix) and the array that must outlive the call."""
    arr, code = _clock(ce, _argument(name))
    return _pyvar(arr, code), arr


def _buffer_for(y, buffer):
    """buffer as the flat array the library may fill for request y; raises if it cannot be used.

    The buffer is judged by what it is, not by what it says of itself: a subclass's own size,
    dtype or flags are never asked, only those of a plain array over the same memory."""
    dtype = _CODE_DTYPE[y.sci_type]
    n = y.rows * y.cols
    request = "%s of %d x %d" % (_describe(y.sci_type), y.rows, y.cols)
    if not _is(buffer, np.ndarray):
        raise TypeError("allocator: returned %s for %s; expected a numpy array or None"
                        % (_type_name(buffer), request))
    plain = np.ndarray.view(buffer, np.ndarray)
    if plain.dtype != dtype and not (dtype == np.uint8 and plain.dtype == np.bool_):
        raise TypeError("allocator: returned %s elements for %s; expected %s"
                        % (_dtype_text(plain.dtype), request, dtype))
    if plain.size != n:
        raise ValueError("allocator: returned %d elements for %s; expected %d" % (plain.size, request, n))
    if not plain.flags.c_contiguous or not plain.flags.writeable:
        raise ValueError("allocator: returned a read-only or non-contiguous array for %s" % request)
    # an np.matrix would stay 2-D where a vector comes back
    return plain.reshape(-1)


# ---- blocks, the library and the Host


class Block:
    """A block's handle: create returns one, and the Host that made it accepts it until it is
    destroyed. The Host knows it by identity, never by its address: the library may give a new
    block the address of a destroyed one, and a kept handle must not reach the new block.

    The Host's book of live blocks names the one Block of each: a copy of a Block is that Block,
    and a Block cannot be pickled; one built by hand, or of a subclass, is refused, since the
    book does not name it.

    ctypes passes it as the block's address to a raw export (host.lib), while it lives."""

    __slots__ = ("_address", "_host", "block_type", "_made")

    def __new__(cls, *args, **kwargs):
        # one made without __init__ names no block and no Host: refused, never half-read
        block = object.__new__(cls)
        block._address = block._host = block.block_type = None
        block._made = False  # only create makes a Block that the book names
        return block

    def __init__(self, address, host, block_type):
        self._address, self._host, self.block_type = address, host, block_type

    def __setattr__(self, name, value):
        # once create made it, only destroy changes it: a Block cannot be moved to another block or Host
        if _BLOCK_MADE(self) is True:
            raise AttributeError("%s: a Block made by create cannot be changed" % Block.__repr__(self))
        object.__setattr__(self, name, value)

    @property
    def alive(self):
        return self._address is not None

    @property
    def address(self):
        """The block's address in the library, or None once it is destroyed."""
        return self._address

    @property
    def _as_parameter_(self):
        if self._address is None:
            raise ValueError("%s: the block was destroyed" % Block.__repr__(self))
        return self._address

    def __repr__(self):
        # read through Block's own slots: a subclass's properties are not asked
        address, block_type = _BLOCK_ADDRESS(self), _BLOCK_TYPE(self)
        if address is not None:
            where = "at 0x%x" % address if type(address) is int else "at %s" % _quote(address)
        else:
            where = "destroyed" if _BLOCK_MADE(self) is True else "never created"
        return "<Block of type %s %s>" % (_quote(block_type), where)

    def __copy__(self):
        return self

    def __deepcopy__(self, memo):
        return self

    def __reduce_ex__(self, protocol):
        raise TypeError("%s cannot be pickled: it names a block of this process's library" % Block.__repr__(self))


def _slot_reader(slot):
    """Reads a Block's slot as Block keeps it (None where it was never set): a subclass's own
    property of the same name is not asked."""
    get = slot.__get__

    def read(block):
        try:
            return get(block, Block)
        except AttributeError:
            return None

    return read


_BLOCK_ADDRESS, _BLOCK_HOST = _slot_reader(Block._address), _slot_reader(Block._host)
_BLOCK_TYPE, _BLOCK_MADE = _slot_reader(Block.block_type), _slot_reader(Block._made)


def _check_booked(block, book):
    """block's address, if the book of live blocks names block there; else ValueError. A Block
    of a subclass, or one built by hand, is never in the book."""
    address = block._address if type(block) is Block else None  # a subclass's own _address is not asked
    if type(address) is not int or book.get(address) is not block:
        address = _BLOCK_ADDRESS(block)
        destroyed = address is None and _BLOCK_MADE(block) is True
        raise ValueError("h: %s is not a block of this Host: %s"
                         % (Block.__repr__(block), "it was destroyed" if destroyed else "create did not return it"))
    return address


# What ctypes converts as it is; anything else it reads through its _as_parameter_.
_CTYPES_TAKES = (int, bytes, str, type(None), ctypes._SimpleCData, ctypes._Pointer, ctypes.Array, ctypes.Structure,
                 ctypes.Union, ctypes._CFuncPtr, type(ctypes.byref(ctypes.c_int())))


class _Parameter:
    """The end of an argument's _as_parameter_ chain, which ctypes converts as it converts any
    _as_parameter_ (a structure there is no pointer to it, for one)."""

    __slots__ = ("_as_parameter_",)

    def __init__(self, value):
        self._as_parameter_ = value


def _as_ctypes_reads_it(arg, position):
    """arg for a raw export (position counts from 1): as it is where ctypes takes it so, else the
    end of its _as_parameter_ chain, each link read here once, so that what one raises (Ctrl-C's
    KeyboardInterrupt included) is raised as it is; ctypes would fold it into ArgumentError. A
    Block ends a chain as itself: the helper sends its address, checked at the call. A chain
    deeper than the recursion limit raises RecursionError, where ctypes would run off its stack."""
    value = arg
    for _ in range(sys.getrecursionlimit()):
        if _is(value, _CTYPES_TAKES) or _is(value, Block):
            return value if value is arg or _is(value, Block) else _Parameter(value)
        link = getattr(value, "_as_parameter_", _ABSENT)
        if link is _ABSENT:
            raise ctypes.ArgumentError("argument %d: TypeError: expected a ctypes argument or an object with "
                                       "_as_parameter_, got %s" % (position, _type_name(value)))
        value = link
    raise RecursionError("argument %d: an _as_parameter_ chain deeper than the recursion limit" % position)


# ---- the helper that makes the calls

_HELPER = "_tandrel_calls"  # built with the library, into the directory it lands in
_helper = None  # loaded once: it calls any library's exports by their addresses


def _load_helper(path):
    """The helper module, from beside the library at path (its real place: a link's target's
    directory) where it is first needed, else the one already loaded."""
    global _helper
    if _helper is None:
        import importlib
        import importlib.machinery

        where = os.path.dirname(os.path.realpath(path))
        if not any(os.path.exists(os.path.join(where, _HELPER + suffix))
                   for suffix in importlib.machinery.EXTENSION_SUFFIXES):
            raise ImportError("%s: not found beside %s; the project's build makes it with the library"
                              % (_HELPER, os.path.realpath(path)))
        sys.path.insert(0, where)  # for this import only: the helper, not whatever else lies there
        try:
            _helper = importlib.import_module(_HELPER)
        finally:
            sys.path.remove(where)
    return _helper


# The helper's kinds of call, one per export signature.
_KINDS = {"scipy_create": 0, "scipy_set": 1, "scipy_get": 2, "scipy_exec": 3, "scipy_gen": 4, "scipy_proc": 5,
          "scipy_destroy": 6}


class _Library:
    """A loaded libtandrel_capi and what the Hosts on it share.

    The library keeps one allocator, one error handler and one error record for the whole
    process. So each library gets the helper's allocator, which serves the buffer of the call
    running on its thread (from the calling Host's allocator, if it has one), and one handler
    callback, which hands a failure to the Host whose call is running; one lock, which lets one
    call in at a time; and the book of live blocks by address, so that a block destroyed
    through any Host, raw or not, is known destroyed to the Host that made it.
    """

    _loaded = {}

    @classmethod
    def of(cls, path):
        helper = _load_helper(path)
        lib = load(path)
        # the dynamic loader hands back the same library (and its globals) for the same file; no
        # lock is held while one is made, so a signal's handler making a Host meanwhile waits for none
        known = cls._loaded.get(lib._handle)
        return known if known is not None else cls._loaded.setdefault(lib._handle, cls(lib, helper))

    def __init__(self, lib, helper):
        self.raw = lib
        self.helper = helper
        self.addresses = {name: ctypes.cast(getattr(lib, name), ctypes.c_void_p).value for name in _KINDS}
        self.lock = threading.RLock()
        self.caller = None  # the Host whose call is running, under the lock
        self.registered = None  # the Host that registered last, for calls made past every Host
        self.blocks = {}  # address -> live Block
        self.allocator = ALLOCATOR(helper.allocator_address())
        self.handler = ERROR_HANDLER(self._report)

    def run(self, host, name, block, a=None, b=None):
        """An export called for one of host's methods: block is the Block the call is on (for
        create, the unbooked Block that becomes the new block's handle), a and b codes or
        (array, code) records, all checked; gives the export's outcome as the helper gives it.
        The helper reads and writes the book in the same step as the call."""
        with self.lock:
            caller, self.caller = self.caller, host
            try:
                return self.helper.call(name, _KINDS[name], self.addresses[name], block, a, b, host._booking,
                                        host._allocation_hook)
            except self.helper.NotBooked:
                raise self._not_booked(block) from None
            finally:
                self.caller = caller

    def call(self, host, name, fn, args, made=None):
        """A raw export, fn(*args) on behalf of host, one call at a time; a Block argument must
        still live. made is the unbooked Block a create books as its new block's handle."""
        if name in _MAKE_RESULTS:
            host._local.pending = None  # this call's result replaces it, or none does if it raises first
        with self.lock:
            block = made
            caller, self.caller = self.caller, host
            try:
                given = [_as_ctypes_reads_it(arg, i + 1) for i, arg in enumerate(args)]
                if name in _ON_A_BLOCK and given:
                    if _is(given[0], Block):
                        block = given[0]  # the helper sends the address the book names it at
                    else:
                        given[0] = ctypes.cast(given[0], ctypes.c_void_p).value  # converted once
                returned, result = self.helper.call_ctypes(name, _KINDS.get(name, -1), fn, tuple(given), block,
                                                           host._booking, host._allocation_hook)
            except self.helper.NotBooked:
                raise self._not_booked(block) from None
            except ctypes.ArgumentError as e:
                if "RecursionError" in str(e):  # ctypes folds what converting an argument raised into its own
                    raise RecursionError(_text_of(e)) from e
                raise
            finally:
                self.caller = caller
            if result is not None:
                host._hold(result)
            return returned

    def creating(self, host, make):
        """make(made), a create that books its new block's handle as made, an unbooked Block: what
        is raised once the library has made it (Ctrl-C in the library's call is raised as the
        call returns) destroys the block again, since no handle of it reaches the caller."""
        made = Block.__new__(Block)
        try:
            return make(made)
        except BaseException:
            if _BLOCK_MADE(made) is True and _BLOCK_ADDRESS(made) is not None:
                with self.lock:
                    self.helper.call("scipy_destroy", _KINDS["scipy_destroy"], self.addresses["scipy_destroy"], made,
                                     None, None, host._booking, None)
            raise

    def _not_booked(self, block):
        """The ValueError for a block the helper found the book not to name, saying why."""
        _check_booked(block, self.blocks)
        return ValueError("h: %s is not a block of this Host" % Block.__repr__(block))

    def _calling_host(self):
        """The Host whose call is running, else the one that registered last (None if none):
        known by identity, never by truth, which a Host subclass may define as it likes."""
        if self.caller is not None:
            return self.caller
        return None if self.registered is None else self.registered()

    def _report(self, text, info, err):
        # the process ends right after: nothing may escape into C, and a failure is printed if it can be
        try:
            host = self._calling_host()
            answer = (report_error if host is None else host._error_handler)(text, info, err)
            return 0 if answer is None else int(answer) if type(answer) is bool else c_int(answer, "answer")
        except BaseException:
            try:
                _say(traceback.format_exc())
            finally:
                return 0  # noqa: B012


def _say(text):
    """Writes text on stderr, if stderr takes it."""
    try:
        sys.stderr.write(text)
        sys.stderr.flush()
    except BaseException:
        pass


class _Exports:
    """The library's exports as one Host calls them: one call at a time, its results and failures
    going to that Host. scipy_create returns a Block of this Host; scipy_destroy, given the block
    in any form, ends it for the Host that made it."""

    def __init__(self, library, host):
        self._library, self._host = library, host
        for name in _SIGNATURES:
            setattr(self, name, self._bound(name, getattr(library.raw, name), host))

    def _bound(self, name, fn, host):
        call, library = self._library.call, self._library
        if name == "scipy_create":
            def export(*args):
                return library.creating(host, lambda made: call(host, name, fn, args, made))
        else:
            def export(*args):
                return call(host, name, fn, args)

        export.__name__ = name
        return export

    def run(self, name, block, a=None, b=None):
        """An export called for one of the Host's methods, with what it checked (see _Library.run)."""
        return self._library.run(self._host, name, block, a, b)

    def __getattr__(self, name):
        if name.startswith("__") or name == "_library":  # not an export: never asked of the library
            raise AttributeError(name)
        return getattr(self._library.raw, name)

    def __copy__(self):
        raise TypeError("host.lib cannot be copied: its exports are bound to its Host")

    def __deepcopy__(self, memo):
        self.__copy__()

    def __reduce_ex__(self, protocol):
        self.__copy__()


class Host:
    """Loads the library, registers the callbacks and wraps the exports.

    Every result goes to a buffer the allocator hands out. By default the helper serves zeroed
    memory of its own, which the result is a numpy array over. allocator, if given, is called once per result with the
    library's request, a PyVar: rows, cols and sci_type describe the result (rows * cols
    elements of the type's family), p_var is the library's own result value (opaque; data holds
    nothing yet and must not be read). It returns a writable, C-contiguous numpy array of
    exactly rows * cols elements of the family's dtype (float64, complex128, int32, and uint8 or
    bool for booleans; any shape; a Fortran-ordered matrix is not C-contiguous), or None to
    refuse. The array is judged as the plain array it is: what a subclass reports of its own
    size, dtype or flags is not asked. The library fills the array before the call returns and
    get, gen and proc hand it back as a plain numpy array over the same memory, shaped as the
    result (an np.matrix comes back as a 1-D array for a vector result).

    A refusal ends the process: the library reports its code 1 ("null pointer exception") to
    the error handler and aborts. An array of the wrong size, dtype or layout, and anything
    other than an array, are refused the same way, after the reason is printed to stderr: the
    library is never given a buffer it could write past. An exception raised in the allocator
    (or by a signal's handler while it runs) ends nothing: the library gets memory of the
    helper's, the call completes, and the exception is raised from it, its result dropped.

    create returns a Block, the block's handle. A Host accepts only the Blocks it created, and
    each until it is destroyed (through destroy or host.lib.scipy_destroy, given the block in
    any form ctypes takes); an int or any other object is no handle.

    Several Hosts may use one library in a process, each with its own allocator, handler and
    blocks, and several threads one Host: calls into a library go one at a time, and each
    result goes to the Host and thread that made the call. host.lib holds the library's exports
    as this Host calls them (raw records, no value checks): they take a live Block or any
    handle ctypes takes, converted once as ctypes converts it; scipy_create returns a Block of
    this Host and scipy_destroy ends the block at the address it was given.

    init=False loads the library without registering anything with it (to test how the library
    behaves without an allocator and a handler): once another Host on the library has
    registered, this Host's results and failures go through its own allocator and handler as
    any Host's do; while none has, the first result ends the process (SIGABRT) with no report at
    all: the library has no error handler to give one to.

    A Host cannot be copied or pickled: it holds the library's callbacks and its book of blocks.
    """

    def __init__(self, path, allocator=None, handler=None, init=True):
        self._library = _Library.of(path)
        self._local = threading.local()  # the result of a raw call, per thread, until take()
        self._custom_allocator = allocator
        self._allocation_hook = None if allocator is None else self._allocation_for
        self._error_handler = report_error if handler is None else handler
        self._allocator, self._handler = self._library.allocator, self._library.handler
        self._booking = (self._library.blocks, Block, self)  # what the helper books a block with
        self.lib = _Exports(self._library, self)
        self.init_result = None
        if not _is(init, int):  # a bool, or an int standing for one: no object is tested for truth
            raise TypeError("init: expected True or False, got %s %s" % (_type_name(init), _quote(init)))
        if int.__index__(init) != 0:
            self.init_result = self.lib.scipy_init(self._allocator, self._handler)
            self._library.registered = weakref.ref(self)

    def __copy__(self):
        raise TypeError("a Host cannot be copied: it holds the library's callbacks and its book of blocks; "
                        "make another with Host(path)")

    def __deepcopy__(self, memo):
        self.__copy__()

    def __reduce_ex__(self, protocol):
        raise TypeError("a Host cannot be pickled: it holds a library loaded in this process")

    def _allocation_for(self, rows, cols, code, p_var):
        """The buffer this Host's allocator gives for a result, checked; None refuses it (the
        library then ends the process). It runs inside the library's call: what it raises is
        raised from the call once the library has returned."""
        y = PyVar(None, rows, cols, code, p_var)
        buffer = self._custom_allocator(y)
        if buffer is None:
            return None
        try:
            return _buffer_for(y, buffer)
        except (TypeError, ValueError):  # unusable: the library must not get it
            _say(traceback.format_exc())
            return None

    def _allocation(self, result):
        """The Allocation of a result as the helper gives it: (buffer, rows, cols, code, p_var)."""
        if result is None:
            raise RuntimeError("the library asked this Host for no buffer: another allocator was registered "
                               "through host.lib.scipy_init")
        buffer, rows, cols, code, p_var = result
        if type(buffer) is not np.ndarray:  # memory of the helper's own
            buffer = np.frombuffer(buffer, _CODE_DTYPE[code])
        return Allocation(rows, cols, code, p_var, buffer)

    def _hold(self, result):
        self._local.pending = self._allocation(result)

    def take(self):
        """This thread's last raw call's Allocation, which the host then lets go of (None if none is held)."""
        local = self._local
        a = getattr(local, "pending", None)
        local.pending = None
        return a

    def _result(self, result):
        a = self._allocation(result)
        code = a.sci_type
        if code in _SCALAR_CODES:
            v = a.buffer[0].item()
            return bool(v) if code == VAR_BOOL else v
        out = a.buffer.reshape(a.rows, a.cols) if code in _MATRIX_CODES else a.buffer
        return out.view(np.bool_) if code in _BOOL_CODES else out

    def _block(self, h):
        """h, if it is a Block this Host created and has not destroyed: the library ends the
        process on any other handle, and may have given a destroyed block's address to a new one."""
        if type(h) is not Block and not _is(h, Block):
            raise TypeError("h: expected a block handle (a Block that create returned), got %s %s"
                            % (_type_name(h), _quote(h)))
        _check_booked(h, self._library.blocks)  # early, for a clear message; the call asks again under the lock
        if h._host is not self:  # h is a Block of the book's: no subclass
            raise ValueError("h: %s is not a block of this Host: another Host created it" % Block.__repr__(h))
        return h

    def create(self, block_type):
        block_type = c_int(block_type, "block_type")
        return self._library.creating(self, lambda made: self.lib.run("scipy_create", made, block_type))

    def destroy(self, h):
        self.lib.run("scipy_destroy", self._block(h))

    def exec(self, h, command):
        h = self._block(h)
        self.lib.run("scipy_exec", h, c_int(command, "command"))

    def set(self, h, param, value, code=None):
        h = self._block(h)  # first: a refused handle costs nothing of the value
        param = c_int(param, "param")
        self.lib.run("scipy_set", h, param, _value(value, code, "value"))

    def get(self, h, param):
        h = self._block(h)
        return self._result(self.lib.run("scipy_get", h, c_int(param, "param")))

    def gen(self, h, ce):
        h = self._block(h)
        return self._result(self.lib.run("scipy_gen", h, _clock(ce, "ce")))

    def proc(self, h, ce, x, code=None):
        h = self._block(h)
        ce = _clock(ce, "ce")
        return self._result(self.lib.run("scipy_proc", h, ce, _value(x, code, "x")))
