"""A small ctypes + numpy host for libtandrel_capi.so: copy it next to your script.

It declares the record and the two callbacks, turns numpy values into records, and hands each
result to the caller: the allocator's buffer for a call is held only until that call returns
(or, after a raw call through host.lib, until take() or the next result), so a long stream
keeps no memory of its own.

The library ends the process on every failure, so this module checks what it sends before any
library call and raises instead of changing a value on the way. It refuses:

- a value that is not a number or a rectangular array of numbers (str, bytes, None, dicts and
  other objects): TypeError;
- an array of three or more dimensions (a value is a scalar, a vector or a matrix): ValueError;
- an integer outside -2**31 ... 2**31 - 1 sent as an integer value: ValueError;
- for a forced integer code, a NaN, an infinity or a real that is not a whole number (it would
  be truncated): ValueError; a real sent without a code goes as a real value and the library
  truncates it where a block reads an integer;
- for a forced boolean code, and in a clock enable, any element other than 0, 1, True or False:
  ValueError;
- a complex value with a real, integer or boolean code (the imaginary part would be lost):
  TypeError;
- an integer sent with a real or complex code that a double cannot hold exactly: ValueError;
- a block type, parameter code, command code or forced value code that is not an integer
  (TypeError) or does not fit a 32-bit C int (ValueError), where ctypes would wrap it.

Each message names the argument, the offending element and what was expected.
"""

import ctypes
import glob
import numbers
import operator
import os
import reprlib
import sys
import traceback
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
# Messages quote values cut short: a 400-digit integer or a long list is named by its ends.
_short = reprlib.Repr()
_short.maxlong = _short.maxstring = _short.maxother = 40

_KIND_FAMILY = {"b": VAR_BOOL, "i": VAR_INT, "u": VAR_INT, "O": VAR_INT, "f": VAR_DOUBLE, "c": VAR_COMPLEX}


def _describe(code):
    first = family(code)
    if first is None:
        return "code %d" % code
    return "code %d (%s %s)" % (code, _FAMILY_NAMES[first], _SHAPE_NAMES[code - first])


def c_int(value, name):
    """value as a Python int that a C int holds unchanged: ctypes would wrap a wider one silently."""
    try:
        n = operator.index(value)
    except TypeError:
        raise TypeError(
            "%s: expected an integer, got %s %s" % (name, type(value).__name__, _short.repr(value))
        ) from None
    if not INT32_MIN <= n <= INT32_MAX:
        raise ValueError("%s: %d does not fit a 32-bit C int (%d ... %d)" % (name, n, INT32_MIN, INT32_MAX))
    return n


def _numbers(value, name):
    """value as a numpy array of bool, int, float or complex elements, at most 2-D.

    Python ints too wide for numpy's own integers stay as an object array of ints, so that the
    range checks can name them.
    """
    try:
        arr = np.asarray(value)
    except ValueError as e:  # ragged nesting
        raise ValueError("%s: %s is not a rectangular array of numbers (%s)" % (name, _short.repr(value), e)) from None
    kind = arr.dtype.kind
    wide_ints = kind == "O" and arr.size and all(isinstance(v, numbers.Integral) for v in arr.flat)
    if kind == "O" and not wide_ints and arr.size and all(isinstance(v, numbers.Number) for v in arr.flat):
        _refuse_element(name, arr, _each(arr, _too_wide), "is too wide for a 64-bit integer",
                        "numpy cannot hold it in one array with the other numbers")
    if kind not in "biufc" and not wide_ints:
        raise TypeError(
            "%s: expected a number or an array of numbers (bool, int, float or complex), got %s %s"
            % (name, type(value).__name__, _short.repr(value))
        )
    if arr.ndim > 2:
        raise ValueError(
            "%s: a %d-D array of shape %s; expected a scalar, a vector or a matrix (at most 2 dimensions)"
            % (name, arr.ndim, arr.shape)
        )
    return arr


def _too_wide(v):
    return isinstance(v, numbers.Integral) and not -(2**63) <= v < 2**64


def _each(arr, test):
    """test on every element of an object array, as a boolean array of the same shape."""
    return np.array([bool(test(v)) for v in arr.flat], dtype=bool).reshape(arr.shape)


def _refuse_element(name, arr, bad, problem, expected):
    """Raises ValueError naming the first element of arr where bad is set, if there is one."""
    if not bad.any():
        return
    at = tuple(int(i) for i in np.argwhere(bad)[0])
    v = arr[at]
    v = v.item() if isinstance(v, np.generic) else v
    where = "" if not at else " at index %s" % (at[0] if len(at) == 1 else str(at))
    raise ValueError("%s: %s%s %s; %s" % (name, _short.repr(v), where, problem, expected))


def _zero_or_one(arr):
    if arr.dtype.kind == "O":
        return _each(arr, lambda v: v == 0 or v == 1)
    return (arr == 0) | (arr == 1)


def _as_int32(arr, code, name):
    expected = "%s takes whole numbers from %d to %d" % (_describe(code), INT32_MIN, INT32_MAX)
    kind = arr.dtype.kind
    if kind == "b":
        return arr.astype(np.int32)
    if kind == "f":
        # compare in double at least: float32 rounds 2**31 - 1 up to 2**31
        wide = arr if arr.dtype.itemsize >= 8 else arr.astype(np.float64)
        finite = np.isfinite(wide)
        _refuse_element(name, arr, ~finite, "is not a finite number", expected)
        _refuse_element(name, arr, np.floor(wide) != wide, "is not a whole number (it would be truncated)", expected)
        outside = (wide < INT32_MIN) | (wide > INT32_MAX)
    elif kind == "O":
        outside = _each(arr, lambda v: not INT32_MIN <= v <= INT32_MAX)
    elif kind == "u":
        outside = arr > INT32_MAX
    else:
        outside = (arr < INT32_MIN) | (arr > INT32_MAX)
    _refuse_element(name, arr, outside, "is outside the 32-bit integer range", expected)
    return arr.astype(np.int32)


def _exact_in_double(v):
    try:
        return int(float(v)) == v
    except OverflowError:
        return False


def _convert(arr, code, name):
    """arr's elements as code's family stores them, or an exception if that would change one."""
    first = family(code)
    kind = arr.dtype.kind
    if first is None:
        # an unknown code is the library's to refuse: the elements go as they are
        if kind == "O":
            _refuse_element(name, arr, _each(arr, _too_wide), "is too wide for any integer element",
                            "%s names no element type" % _describe(code))
        return arr
    if kind == "c" and first != VAR_COMPLEX:
        raise TypeError(
            "%s: complex values cannot go with %s: the imaginary part would be lost; send %s values or a complex code"
            % (name, _describe(code), _FAMILY_NAMES[first])
        )
    if first in (VAR_DOUBLE, VAR_COMPLEX):
        if kind in "iuO":
            # only integers beyond 2**53 can round: look at those one by one
            big = np.ones(arr.shape, bool) if kind == "O" else (arr > _DOUBLE_EXACT)
            if kind == "i":
                big |= arr < -_DOUBLE_EXACT
            inexact = np.zeros(arr.shape, bool)
            if big.any():
                inexact[big] = [not _exact_in_double(v) for v in arr[big].tolist()]
            _refuse_element(name, arr, inexact, "is not exactly representable as a double",
                            "%s takes %s values" % (_describe(code), _FAMILY_NAMES[first]))
        return arr.astype(_FAMILY_DTYPE[first])
    if first == VAR_INT:
        return _as_int32(arr, code, name)
    if kind != "b":
        _refuse_element(name, arr, ~_zero_or_one(arr), "is not 0 or 1",
                        "%s takes only 0, 1, True or False" % _describe(code))
    return arr.astype(np.uint8)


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


def find_library(build_dir):
    """libtandrel_capi.so under a build directory."""
    direct = os.path.join(build_dir, "hosts", "python", "libtandrel_capi.so")
    if os.path.exists(direct):
        return direct
    found = glob.glob(os.path.join(build_dir, "**", "libtandrel_capi.so"), recursive=True)
    if not found:
        raise FileNotFoundError("libtandrel_capi.so not found under " + build_dir)
    return found[0]


def load(path):
    lib = ctypes.CDLL(path)
    handle, code, record = ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(PyVar)
    signatures = {
        "scipy_init": ([ALLOCATOR, ERROR_HANDLER], ctypes.c_int),
        "scipy_create": ([code], handle),
        "scipy_set": ([handle, code, record], None),
        "scipy_get": ([handle, code], None),
        "scipy_exec": ([handle, code], None),
        "scipy_gen": ([handle, record], None),
        "scipy_proc": ([handle, record, record], None),
        "scipy_destroy": ([handle], None),
    }
    for name, (args, res) in signatures.items():
        fn = getattr(lib, name)
        fn.argtypes, fn.restype = args, res
    return lib


def report_error(text, info, err):
    """Default error handler: the process ends right after it, so write unbuffered."""
    line = "HANDLER text=%r info=%d err=%d\n" % (text.decode(), info, err)
    sys.stdout.flush()
    os.write(1, line.encode())
    return 0


def record(value, code=None, name="value"):
    """A PyVar describing value, and the array that must outlive the call.

    Without a code, the code follows the value: bools give a boolean, ints an integer, floats
    a real and complex numbers a complex code; a Python or numpy scalar gives a scalar code, a
    1-D array a vector code, a 2-D array a matrix code. With a code, the elements are stored as
    that code's family wants them, whatever the shape; an unknown code keeps the value's own
    elements, for the library to refuse. A value that the conversion would change raises
    (see the module's docstring) before anything is sent; name is the argument the message
    names.
    """
    arr = _numbers(value, name)
    if code is None:
        code = _KIND_FAMILY[arr.dtype.kind] + arr.ndim
    else:
        code = c_int(code, "code")
    arr = np.ascontiguousarray(_convert(arr, code, name))
    if arr.ndim == 2:
        rows, cols = arr.shape
    else:
        rows, cols = arr.size, 1
    if rows > INT32_MAX or cols > INT32_MAX:
        raise ValueError("%s: %d x %d elements; a record counts rows and columns in 32 bits" % (name, rows, cols))
    var = PyVar(arr.ctypes.data if arr.size else None, rows, cols, code, None)
    return var, arr


def clock(ce, name="ce"):
    """A clock enable as a boolean array: a matrix stays one (the two-column input and output
    clocks), anything else becomes a vector. Elements must be 0, 1, True or False."""
    arr = _numbers(ce, name)
    expected = "a clock enable takes only 0, 1, True or False"
    if arr.dtype.kind == "c":
        raise TypeError("%s: complex values; %s" % (name, expected))
    if arr.dtype.kind != "b":
        _refuse_element(name, arr, ~_zero_or_one(arr), "is not 0 or 1", expected)
    arr = arr.astype(bool)
    return arr if arr.ndim == 2 else arr.reshape(-1)


def clock_record(ce, name="ce"):
    """A clock enable's PyVar (a boolean vector or matrix) and the array that must outlive the call."""
    c = clock(ce, name)
    return record(c, VAR_BMAT if c.ndim == 2 else VAR_BVEC, name)


def _buffer_for(y, buffer):
    """buffer as the flat array the library may fill for request y; raises if it cannot be used."""
    first = family(y.sci_type)
    dtype = np.dtype(_FAMILY_DTYPE[first])
    n = y.rows * y.cols
    request = "%s of %d x %d" % (_describe(y.sci_type), y.rows, y.cols)
    if not isinstance(buffer, np.ndarray):
        raise TypeError("allocator: returned %s for %s; expected a numpy array or None"
                        % (type(buffer).__name__, request))
    if buffer.dtype != dtype and not (first == VAR_BOOL and buffer.dtype == np.bool_):
        raise TypeError("allocator: returned %s elements for %s; expected %s" % (buffer.dtype, request, dtype))
    if buffer.size != n:
        raise ValueError("allocator: returned %d elements for %s; expected %d" % (buffer.size, request, n))
    if not buffer.flags.c_contiguous or not buffer.flags.writeable:
        raise ValueError("allocator: returned a read-only or non-contiguous array for %s" % request)
    return buffer.reshape(-1)


class Host:
    """Loads the library, registers the callbacks and wraps the exports.

    Every result goes to a buffer the allocator hands out. By default the host makes a zeroed
    numpy array of the result's size. allocator, if given, is called once per result with the
    library's request, a PyVar: rows, cols and sci_type describe the result (rows * cols
    elements of the type's family), p_var is the library's own result value (opaque; data holds
    nothing yet and must not be read). It returns a writable, C-contiguous numpy array of
    exactly rows * cols elements of the family's dtype (float64, complex128, int32, and uint8 or
    bool for booleans; any shape), or None to refuse. The library fills the array before the
    call returns and get, gen and proc hand it back shaped as the result.

    A refusal ends the process: the library reports its code 1 ("null pointer exception") to
    the error handler and aborts. An array of the wrong size, dtype or layout, anything other
    than an array, and an exception raised in the allocator are refused the same way, after
    the reason is printed to stderr: the library is never given a buffer it could write past.
    """

    def __init__(self, path, allocator=None, handler=None, init=True):
        self.lib = load(path)
        self._pending = None  # the result buffer the library is filling, until handed over
        self._custom_allocator = allocator
        self._allocator = ALLOCATOR(self._allocate_for_library)
        self._handler = ERROR_HANDLER(handler or report_error)
        self.init_result = self.lib.scipy_init(self._allocator, self._handler) if init else None

    def _allocate_for_library(self, y):
        # An exception cannot cross into C: ctypes would hand the library an arbitrary pointer.
        try:
            return self._allocate(y)
        except BaseException:
            self._pending = None
            traceback.print_exc()
            sys.stderr.flush()
            return None

    def _allocate(self, y):
        """The buffer's address for request y, or None to refuse; the buffer becomes pending."""
        if family(y.sci_type) is None:
            raise ValueError("allocator: request of unknown %s" % _describe(y.sci_type))
        if self._custom_allocator is None:
            buffer = np.zeros(y.rows * y.cols, dtype=_FAMILY_DTYPE[family(y.sci_type)])
        else:
            buffer = self._custom_allocator(y)
            if buffer is None:
                self._pending = None
                return None
            buffer = _buffer_for(y, buffer)
        self._pending = Allocation(y.rows, y.cols, y.sci_type, y.p_var, buffer)
        return buffer.ctypes.data

    def take(self):
        """The last result's Allocation, which the host then lets go of (None if none is held)."""
        a, self._pending = self._pending, None
        return a

    def _result(self):
        a = self.take()
        if a.sci_type in (VAR_DOUBLE, VAR_COMPLEX, VAR_INT, VAR_BOOL):
            v = a.buffer[0].item()
            return bool(v) if a.sci_type == VAR_BOOL else v
        out = a.buffer.reshape(a.rows, a.cols) if a.sci_type in (VAR_MAT, VAR_CMAT, VAR_IMAT, VAR_BMAT) else a.buffer
        return out.view(np.bool_) if family(a.sci_type) == VAR_BOOL else out

    def create(self, block_type):
        return self.lib.scipy_create(c_int(block_type, "block_type"))

    def destroy(self, h):
        self.lib.scipy_destroy(h)

    def exec(self, h, command):
        self.lib.scipy_exec(h, c_int(command, "command"))

    def set(self, h, param, value, code=None):
        param = c_int(param, "param")
        var, keep = record(value, code)
        self.lib.scipy_set(h, param, ctypes.byref(var))
        del keep

    def get(self, h, param):
        self.lib.scipy_get(h, c_int(param, "param"))
        return self._result()

    def gen(self, h, ce):
        var, keep = clock_record(ce)
        self.lib.scipy_gen(h, ctypes.byref(var))
        del keep
        return self._result()

    def proc(self, h, ce, x, code=None):
        ce_var, ce_keep = clock_record(ce)
        x_var, x_keep = record(x, code, "x")
        self.lib.scipy_proc(h, ctypes.byref(ce_var), ctypes.byref(x_var))
        del ce_keep, x_keep
        return self._result()
