"""The host module reads a value as numpy holds it, once, whatever its dtype, byte order, layout,
class or Python form: each generated value is either refused (TypeError or ValueError, for a
reason the README gives, predicted here from the value's elements) or answered exactly as the
block answers the same elements sent as a fresh C-ordered array of the record's own type.

Every library failure ends the process, so each value goes only where its record is read, and the
error handler prints the value being tried before the abort."""

import contextlib
import re
import sys

import numpy as np
import pytest
from hypothesis import HealthCheck, event, example, given, settings
from hypothesis import strategies as st
from hypothesis.extra.numpy import from_dtype
from tandrel_host import (
    SCI_BLOCK_AMP,
    SCI_BLOCK_AMP_X,
    SCI_BLOCK_BERT,
    SCI_BLOCK_BIN2INT,
    SCI_BLOCK_BINBUFF,
    SCI_BLOCK_CIRCBUFF,
    SCI_BLOCK_CIRCBUFF_X,
    SCI_BLOCK_COFDM_SEL,
    SCI_BLOCK_COUNTER,
    SCI_BLOCK_FIR,
    SCI_BLOCK_INT2BIN,
    SCI_BLOCK_MIX,
    SCI_COFDM_NFFT,
    SCI_COFDM_SEL_CARRIERS,
    SCI_GAIN,
    SCI_MSB_FLAG,
    SCI_OUTPUT,
    SCI_PARAM_N,
    SCI_PEEK_VEC,
    SCI_SIZE,
    SCI_SYMBOL_SIZE,
    SCI_TAPS,
    SCI_THRESHOLD,
    SCI_VEC,
    VAR_BOOL,
    VAR_COMPLEX,
    VAR_DOUBLE,
    VAR_INT,
    Host,
)

REAL, COMPLEX, INT, BOOL = VAR_DOUBLE, VAR_COMPLEX, VAR_INT, VAR_BOOL
SCALAR, VECTOR, MATRIX = 0, 1, 2
CODES = [fam + shape for fam in (REAL, COMPLEX, INT, BOOL) for shape in (SCALAR, VECTOR, MATRIX)]
FAMILY_DTYPE = {REAL: np.float64, COMPLEX: np.complex128, INT: np.int32, BOOL: np.bool_}
KIND_FAMILY = {"b": BOOL, "i": INT, "u": INT, "f": REAL, "c": COMPLEX}
I32 = (-(2**31), 2**31 - 1)

pytestmark = pytest.mark.filterwarnings("ignore:the matrix subclass:PendingDeprecationWarning")

# fixed derandomized runs: a failure always shows on the same examples
RUN = settings(
    derandomize=True,
    deadline=None,
    database=None,
    suppress_health_check=[HealthCheck.function_scoped_fixture, HealthCheck.too_slow],
)

# ---- values


class Sub(np.ndarray):
    pass


_EMPTY = property(lambda self: np.zeros(0, np.bool_))


class Liar(np.ndarray):
    """Its Python attributes and methods lie (and would read less, never more, than it holds):
    only its memory holds its elements, as numpy reads them."""

    shape = property(lambda self: (0,))
    ndim = property(lambda self: 1)
    size = property(lambda self: 0)
    dtype = property(lambda self: np.dtype(np.bool_))
    _data = T = real = imag = flat = _EMPTY

    def tolist(self):
        return []

    def __len__(self):
        return 0

    def __iter__(self):
        return iter(())

    def __getitem__(self, i):
        return np.zeros(0, np.bool_)

    def __array__(self, *args):
        return np.zeros(0, np.bool_)


NUMERIC = [np.bool_, np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32, np.uint64,
           np.float16, np.float32, np.float64, np.longdouble, np.complex64, np.complex128, np.clongdouble]
INT_EDGES = [2**31 - 1, 2**31, -(2**31), -(2**31) - 1, 2**32, 2**53, 2**53 + 1, 2**60, 2**63 - 1,
             -(2**63), 2**64 - 1, 127, 255, -128, 32767]
FLOAT_EDGES = [0.0, -0.0, 1.0, -1.0, 0.5, -1.5, 2.0**31, 2.0**31 - 1, -(2.0**31), 3e9, 1e-310, 1e300,
               float("nan"), float("inf"), float("-inf")]


def _ints(dt):
    info = np.iinfo(dt)
    edges = [v for v in INT_EDGES if info.min <= v <= info.max]
    lo, hi = int(info.min), int(info.max)
    return st.one_of(st.integers(max(-2, lo), 2), st.sampled_from(edges), st.integers(lo, hi))


def _reals(dt):
    if dt == np.longdouble:
        # a double, or the long double just above it, which no double holds, or one beyond a double's range
        up = lambda f: np.nextafter(np.longdouble(f), np.longdouble(np.inf))  # noqa: E731
        near = st.builds(lambda f, bump: up(f) if bump else np.longdouble(f),
                         _reals(np.dtype(np.float64)), st.sampled_from([False, False, False, True]))
        return st.one_of(near, st.sampled_from([np.longdouble(1e308) * 10, np.longdouble(5e-324) / 4]))
    with np.errstate(over="ignore"):
        edges = sorted({dt.type(v).item() for v in FLOAT_EDGES}, key=repr)
    return st.one_of(st.sampled_from(edges), from_dtype(dt, allow_subnormal=True))


def _elements(dt):
    if dt.kind == "b":
        return st.booleans()
    if dt.kind in "iu":
        return _ints(dt)
    if dt.kind == "f":
        return _reals(dt)
    part = _reals(np.dtype({8: np.float32, 16: np.float64, 32: np.longdouble}[dt.itemsize]))
    return st.builds(lambda re_, im: _complex(dt, re_, im), part, part)


def _complex(dt, re_, im):
    c = np.zeros((), dt)
    c.real, c.imag = re_, im  # (inf + 0j) * 1j would be nan + infj
    return c[()]


def _clock_elements(dt):
    """Mostly 0 and 1, sometimes what a clock enable refuses."""
    if dt.kind == "b":
        return st.booleans()
    if dt.kind == "c":
        return st.sampled_from([0j, 1 + 0j, 1j])
    odd = {"i": [2, -1], "u": [255], "f": [0.5, float("nan"), 2.0]}[dt.kind]
    if dt == np.longdouble:
        odd = odd + [np.nextafter(np.longdouble(1), np.longdouble(2))]
    return st.sampled_from([0, 1] * 3 + ([-0.0] if dt.kind == "f" else []) + odd).map(dt.type)


@st.composite
def dtypes(draw):
    dt = np.dtype(draw(st.sampled_from(NUMERIC)))
    return dt.newbyteorder(draw(st.sampled_from("<>"))) if dt.itemsize > 1 else dt


def _stepped(a, step):
    big = np.zeros(tuple(2 * d for d in a.shape), a.dtype)
    window = tuple(slice(None, None, step) for _ in a.shape)
    big[window] = a
    return big[window]


def _tuples(v):
    return tuple(_tuples(e) for e in v) if isinstance(v, list) else v


def _layout(a, i):
    """a in memory as it is, Fortran-ordered or reversed (i picks), for the forms that wrap an array;
    and how it was made, from A."""
    if i % 3 == 1 and a.ndim >= 2:
        return np.asfortranarray(a), "np.asfortranarray(A)"
    if i % 3 == 2 and a.ndim >= 1:
        back = (slice(None, None, -1),) * a.ndim
        return a[back].copy()[back], "A[%s].copy()[%s]" % ((("::-1, " * a.ndim)[:-2],) * 2)
    return a, "A"


def _readonly(a, i):
    a, text = _layout(a, i)
    a.setflags(write=False)
    return a, "%s, made read-only" % text


def _view(cls):
    def make(a, i):
        a, text = _layout(a, i)
        return a.view(cls), "%s.view(%s)" % (text, cls.__name__)

    return make


def _masked(a, i):
    a, text = _layout(a, i)
    mask = np.zeros(a.shape, bool) if i % 2 else False
    return np.ma.MaskedArray(a, mask=mask), "np.ma.MaskedArray(%s, mask=%s)" % (
        text, "False" if mask is False else "np.zeros(A.shape, bool)")


def _hole(a, i):
    mask = np.zeros(a.shape, bool)
    mask.flat[i % a.size] = True
    return np.ma.MaskedArray(a, mask=mask), "np.ma.MaskedArray(A, mask=m), m.flat[%d] = True" % (i % a.size)


def _matrix(a, i):
    a, text = _layout(a, i)
    return np.asmatrix(a), "np.asmatrix(%s)" % text


def _unaligned(a, i):
    return (np.frombuffer(b"\0" + a.tobytes(), a.dtype, count=a.size, offset=1).reshape(a.shape),
            "np.frombuffer(b'\\0' + A.tobytes(), A.dtype, count=A.size, offset=1).reshape(A.shape)")


def _broadcast(a, i):
    if a.ndim and a.shape[0]:
        return np.broadcast_to(a[:1], a.shape), "np.broadcast_to(A[:1], A.shape)"
    return np.broadcast_to(a, a.shape), "np.broadcast_to(A, A.shape)"


def _small(a):
    return max(a.shape, default=0) < 1000  # a list of 2**31 empty lists would not do


def _nested(flat, shape):
    objects = np.empty(len(flat), object)
    objects[:] = flat
    return objects.reshape(shape).tolist()


def _objects(a, i):
    objects = np.empty(a.size, object)
    objects[:] = a.ravel().tolist()
    o, text = _layout(objects.reshape(a.shape), i)
    return o, "%s with A's elements as Python objects (dtype object)" % text


def _mixed(a, i):
    """A's elements as a list with one of them turned float (beside ints) or complex (beside reals)."""
    flat = a.ravel().tolist()
    k = i % len(flat)
    flat[k] = complex(flat[k]) if a.dtype.kind == "f" else float(flat[k])
    return _nested(flat, a.shape), "A.tolist() with element %d made %s" % (k, type(flat[k]).__name__)


class LyingInt(int):
    def __index__(self):
        return 7

    __int__ = __index__

    def __float__(self):
        return 7.0

    def __complex__(self):
        return 7j


class LyingFloat(float):
    __index__ = __int__ = __trunc__ = LyingInt.__index__
    __float__, __complex__ = LyingInt.__float__, LyingInt.__complex__


class LyingComplex(complex):
    __index__ = __int__ = LyingInt.__index__
    __float__, __complex__ = LyingInt.__float__, LyingInt.__complex__


def _lying(a, i):
    """A's elements as a list of subclasses of int, float or complex whose conversions say 7."""
    cls = {"i": LyingInt, "u": LyingInt, "f": LyingFloat, "c": LyingComplex}[a.dtype.kind]
    return _nested([cls(v) for v in a.ravel().tolist()], a.shape), "A.tolist(), each element a %s" % cls.__name__


class ArrayLike:
    """Gives its array once, through __array__; any later call gets zeros of another shape."""

    def __init__(self, a):
        self.a = a

    def __array__(self, dtype=None, copy=None):
        a, self.a = self.a, np.zeros((3, 3, 3), self.a.dtype)
        return a


class Interface:
    """Presents an array's memory through the array interface only."""

    def __init__(self, a):
        self.keep = a
        self.__array_interface__ = a.__array_interface__


def _array_like(a, i):
    a, text = _layout(a, i)
    return ArrayLike(a), "an object whose __array__ gives %s once, a 3 x 3 x 3 array after" % text


def _interface(a, i):
    a, text = _layout(a, i)
    return Interface(a), "an object whose __array_interface__ is that of %s" % text


FORMS = {  # name: (applies to, make(A, i) -> (value, how)); A is a C-ordered array of the dtype under test
    "array": (lambda a: True, lambda a, i: (a, "A")),
    "fortran": (lambda a: a.ndim >= 2, lambda a, i: (np.asfortranarray(a), "np.asfortranarray(A)")),
    "transposed": (lambda a: a.ndim >= 2, lambda a, i: (np.ascontiguousarray(a.T).T, "np.ascontiguousarray(A.T).T")),
    "stepped": (lambda a: a.ndim >= 1, lambda a, i: (_stepped(a, 2), "A at [::2] of zeros twice its size")),
    "reversed": (lambda a: a.ndim >= 1, lambda a, i: (_stepped(a, -2), "A at [::-2] of zeros twice its size")),
    "broadcast": (lambda a: True, _broadcast),
    "readonly": (lambda a: True, _readonly),
    "unaligned": (lambda a: True, _unaligned),
    "sub": (lambda a: True, _view(Sub)),
    "liar": (lambda a: True, _view(Liar)),
    "matrix": (lambda a: a.ndim == 2, _matrix),
    "masked": (lambda a: True, _masked),
    "masked_hole": (lambda a: a.size >= 1, _hole),
    "numpy_scalar": (lambda a: a.ndim == 0, lambda a, i: (a[()], "A[()]")),
    "list": (_small, lambda a, i: (a.tolist(), "A.tolist()")),
    "tuple": (lambda a: a.ndim >= 1 and _small(a), lambda a, i: (_tuples(a.tolist()), "A.tolist() as nested tuples")),
    "rows": (lambda a: a.ndim >= 1 and _small(a), lambda a, i: (list(a), "list(A)")),  # numpy scalars or row arrays
    "objects": (_small, _objects),
    "mixed": (lambda a: a.ndim >= 1 and a.size >= 1 and _small(a) and a.dtype.kind in "iuf", _mixed),
    "lying": (lambda a: _small(a) and a.dtype.kind in "iufc" and a.dtype.type not in (np.longdouble, np.clongdouble),
              _lying),
    "array_like": (lambda a: True, _array_like),
    "interface": (lambda a: True, _interface),
}
_AS_GIVEN = ("list", "tuple", "rows", "lying", "array_like")  # numpy's reading of A is the value's


class Case:
    """A generated value, what numpy reads from it, and how it was made (a reproducer)."""

    def __init__(self, base, form, i, raw=None):
        self.form = form
        self.value, how = FORMS[form][1](base.copy(), i)
        if form == "mixed":
            self.plain = np.empty(base.shape, object)  # the Python numbers as given
            self.plain[...] = np.array(self.value, object) if base.ndim > 1 else self.value
        elif form in _AS_GIVEN:
            # elements as given: numpy would read [0, 2**64 - 1] as floats, the host as integers;
            # and an __array__ that answers once is asked here no more than that
            self.plain = base.reshape(np.shape(self.value) if form != "array_like" else base.shape)
        else:
            self.plain = np.array(np.asarray(self.value))  # numpy's reading of the value
        self.masked = form == "masked_hole"
        # an empty list carries no kind of its own: only a forced code says what it is
        empty = len(base) == 0 if form == "rows" else base.size == 0
        self.kind_known = not (empty and form in ("list", "tuple", "lying", "rows", "objects"))
        if raw is not None:
            made = "np.array(%r, np.uint8).view(bool).reshape(%r)" % (raw.tolist(), base.shape)
        elif _small(base):
            made = "np.array(%r, dtype=%r).reshape(%r)" % (base.tolist(), base.dtype.str, base.shape)
        else:
            made = "np.zeros(%r, dtype=%r)" % (base.shape, base.dtype.str)
        self.recipe = "[%s] %s with A = %s" % (form, how, made)

    def __repr__(self):
        return self.recipe


@st.composite
def cases(draw, shape, elements=None, forms=None):
    shape = draw(shape)
    dt = draw(dtypes())
    raw = None
    n = int(np.prod(shape))
    if dt.kind == "b" and draw(st.booleans()):
        # numpy reads every non-zero byte of a bool array as True
        raw = np.array(draw(st.lists(st.sampled_from([0, 1, 2, 127, 128, 255]), min_size=n, max_size=n)), np.uint8)
        base = raw.reshape(shape).view(bool)
    else:
        strategy = (elements or _elements)(dt.newbyteorder("="))
        with np.errstate(over="ignore"):
            base = np.array(draw(st.lists(strategy, min_size=n, max_size=n)), dt.newbyteorder("=")).astype(dt)
        base = base.reshape(shape)
    usable = [f for f, (fits, _) in FORMS.items() if fits(base) and (forms is None or f in forms)]
    return Case(base, draw(st.sampled_from(usable)), draw(st.integers(0, 15)), raw)


# empty, but with a dimension that a record's 32-bit row or column count does not hold
HUGE_EMPTY = st.sampled_from([(2**31, 0), (0, 2**31), (2**32, 0), (0, 2**32 + 2), (3, 2**31, 0)])


@st.composite
def value_shapes(draw):
    ndim = draw(st.sampled_from([0, 1, 1, 2, 2, 2, 3, "huge"]))
    if ndim == "huge":
        return draw(HUGE_EMPTY)
    if ndim == 2:
        r = draw(st.integers(0, 4))
        # an n x 0 matrix has no form a block reads for sure: only its refusals are predictable
        return (r, draw(st.integers(1 if r > 1 else 0, 4)))
    return tuple(draw(st.integers(0, 4 if ndim == 1 else 3)) for _ in range(ndim))


@st.composite
def clock_shapes(draw):
    n = draw(st.integers(0, 5))
    m = draw(st.integers(1, 5))  # blocks refuse an empty 1 x 0 or 0 x 1 matrix as a vector
    shape = draw(st.sampled_from([(n,), (n,), (m, 1), (1, m), (n, 2), (n, 2), (2, n, 1), (n, 0, 2), "huge"]))
    return draw(HUGE_EMPTY) if shape == "huge" else shape


# ---- what the README says a value is, and which values it refuses


def _exact_in_double(v):
    if isinstance(v, np.clongdouble):
        return _exact_in_double(v.real) and _exact_in_double(v.imag)
    if isinstance(v, np.longdouble):
        return bool(v != v or np.longdouble(np.float64(v)) == v)
    return True


def element_refusals(v, fam):
    """Exception types the README gives for element v (as numpy reads it) in a record of fam."""
    if not _exact_in_double(v):
        return {ValueError}
    if isinstance(v, np.clongdouble):
        v = complex(v)
    elif isinstance(v, np.longdouble):
        v = float(v)
    if isinstance(v, complex):
        return set() if fam == COMPLEX else {TypeError}
    if fam == INT:
        if isinstance(v, float):
            if not np.isfinite(v) or not v.is_integer():
                return {ValueError}
            v = int(v)
        return set() if I32[0] <= v <= I32[1] else {ValueError}
    if fam in (REAL, COMPLEX):
        exact = not isinstance(v, int) or int(float(v)) == v
        return set() if exact else {ValueError}
    return set() if v == 0 or v == 1 else {ValueError}


def _family(plain):
    if plain.dtype.kind != "O":
        return KIND_FAMILY[plain.dtype.kind]
    elements = plain.ravel().tolist()  # a list of Python numbers: the widest kind among them
    if any(isinstance(v, (complex, np.complexfloating)) for v in elements):
        return COMPLEX
    if any(isinstance(v, (float, np.floating)) for v in elements):
        return REAL
    return BOOL if all(isinstance(v, (bool, np.bool_)) for v in elements) else INT


def record_of(case, code):
    """The record's family and shape class the value goes as, without or with a forced code."""
    if code is None:
        return _family(case.plain), min(case.plain.ndim, MATRIX)
    fam = max(f for f in FAMILY_DTYPE if f <= code)
    return fam, code - fam


class Expected:
    """must: the exception types of the refusals the README gives for a value (one of them is
    raised); may: types the README leaves open (the value is refused with one or answered)."""

    def __init__(self, must=(), may=()):
        self.must, self.may = set(must), set(may)

    def __bool__(self):
        return bool(self.must)

    def __repr__(self):
        return " or ".join(sorted(t.__name__ for t in self.must | self.may)) or "an answer"


def refusals(case, code):
    plain = case.plain
    fam, cls = record_of(case, code)
    errors = set()
    if plain.ndim > 2 or case.masked or max(plain.shape, default=0) > I32[1]:
        errors.add(ValueError)
    if code is not None and cls == SCALAR and plain.size != 1:
        errors.add(ValueError)
    if code is not None and cls == VECTOR and plain.ndim == 2 and min(plain.shape) > 1:
        errors.add(ValueError)
    for v in plain.ravel().tolist():
        errors |= element_refusals(v, fam)
    # an empty complex array holds no complex value, but it is one
    empty_complex = plain.dtype.kind == "c" and fam != COMPLEX
    return Expected(errors, {TypeError} if empty_complex else ())


def clock_refusals(case):
    plain = case.plain
    errors = {ValueError} if plain.ndim > 2 or case.masked or max(plain.shape, default=0) > I32[1] else set()
    for v in plain.ravel().tolist():
        if not _exact_in_double(v):
            errors.add(ValueError)
        elif isinstance(v, (complex, np.complexfloating)):
            errors.add(TypeError)
        elif not (v == 0 or v == 1):
            errors.add(ValueError)
    return Expected(errors, {TypeError} if plain.dtype.kind == "c" else ())


# ---- where values go: blocks whose answers show every element and its place


@contextlib.contextmanager
def fresh(host, block_type):
    """A new block, destroyed after use, also when the call is refused."""
    h = host.create(block_type)
    try:
        yield h
    finally:
        host.destroy(h)


def _circbuff(block_type):
    def run(host, x, code, shape):
        n = int(np.prod(shape))
        with fresh(host, block_type) as h:
            host.set(h, SCI_SIZE, max(n, 1))
            return host.proc(h, np.ones((n, 2), bool), x, code=code)  # each sample written, then read

    return run


def _int2bin(host, x, code, shape):
    n = int(np.prod(shape))
    with fresh(host, SCI_BLOCK_INT2BIN) as h:
        host.set(h, SCI_SYMBOL_SIZE, 32)  # every bit of every integer
        return host.proc(h, np.ones(n, bool), x, code=code)


def _as_matrix(shape):
    return shape if len(shape) == 2 else (1, int(np.prod(shape)))


def _cofdm_sel(host, x, code, shape):
    r, c = _as_matrix(shape)
    with fresh(host, SCI_BLOCK_COFDM_SEL) as h:
        host.set(h, SCI_COFDM_NFFT, c)
        host.set(h, SCI_COFDM_SEL_CARRIERS, np.arange(c, dtype=np.int32))  # every carrier, in place
        return host.proc(h, np.ones(r, bool), x, code=code)


def _mix(host, x, code, shape):
    with fresh(host, SCI_BLOCK_MIX) as h:
        return host.proc(h, np.ones(shape[0], bool), x, code=code)


def _binbuff(host, x, code, shape):
    r, c = _as_matrix(shape)
    with fresh(host, SCI_BLOCK_BINBUFF) as h:
        host.set(h, SCI_SIZE, max(r * c, 1))
        host.set(h, SCI_SYMBOL_SIZE, c)  # each row written, then read back whole
        return host.proc(h, np.ones((r, 2), bool), x, code=code)


def _bin2int(host, x, code, shape):
    r, c = _as_matrix(shape)
    with fresh(host, SCI_BLOCK_BIN2INT) as h:
        host.set(h, SCI_SYMBOL_SIZE, c)
        return host.proc(h, np.ones(r, bool), x, code=code)


X_VECTOR = {REAL: _circbuff(SCI_BLOCK_CIRCBUFF), COMPLEX: _circbuff(SCI_BLOCK_CIRCBUFF_X), INT: _int2bin}


def _one_row_or_column(shape):
    # blocks refuse an empty 1 x 0 or 0 x 1 matrix where they read a vector
    return len(shape) == 2 and 1 in shape and 0 not in shape


def x_destination(case, code):
    """The proc that reads the record the value goes as, or None where no block reads it for sure."""
    if code is None and not case.kind_known:
        return None
    fam, cls = record_of(case, code)
    shape = case.plain.shape
    if refusals(case, code):
        return X_VECTOR.get(fam, X_VECTOR[REAL])  # reached only if the module lets the value through
    if cls == VECTOR or cls == MATRIX and code is None and _one_row_or_column(shape):
        return X_VECTOR.get(fam)
    if cls != MATRIX or len(shape) == 1 or len(shape) == 2 and shape[1] == 0:
        return None
    c = shape[1] if len(shape) == 2 else 1
    if fam == COMPLEX:
        return _cofdm_sel
    if fam == REAL and c == 2:
        return _mix
    if fam == BOOL:
        return _binbuff
    if fam == INT and all(v == 0 or v == 1 for v in case.plain.ravel().tolist()):
        return _bin2int
    return None


def _set_get(block_type, param, setup=()):
    def run(host, value, code, shape):
        with fresh(host, block_type) as h:
            for p, v in setup:
                host.set(h, p, v(shape) if callable(v) else v)
            host.set(h, param, value, code=code)
            return host.get(h, param)

    return run


PARAM_SCALAR = {
    REAL: _set_get(SCI_BLOCK_AMP, SCI_GAIN),
    COMPLEX: _set_get(SCI_BLOCK_AMP_X, SCI_GAIN),
    INT: _set_get(SCI_BLOCK_BIN2INT, SCI_OUTPUT),
    BOOL: _set_get(SCI_BLOCK_BIN2INT, SCI_MSB_FLAG),
}
_capacity = ((SCI_SIZE, lambda shape: max(int(np.prod(shape)), 1)),)
PARAM_VECTOR = {
    REAL: _set_get(SCI_BLOCK_CIRCBUFF, SCI_VEC, _capacity),
    COMPLEX: _set_get(SCI_BLOCK_CIRCBUFF_X, SCI_VEC, _capacity),
    INT: _set_get(SCI_BLOCK_BERT, SCI_THRESHOLD),  # three elements only
    BOOL: _set_get(SCI_BLOCK_INT2BIN, SCI_OUTPUT),
}


def param_destination(case, code):
    if code is None and not case.kind_known:
        return None
    fam, cls = record_of(case, code)
    shape, size = case.plain.shape, case.plain.size
    if refusals(case, code):
        return (PARAM_SCALAR if cls == SCALAR else PARAM_VECTOR)[fam]
    if cls == SCALAR or code is None and size == 1:
        return PARAM_SCALAR[fam]
    if cls == VECTOR or cls == MATRIX and code is None and _one_row_or_column(shape):
        return PARAM_VECTOR[fam] if fam != INT or size == 3 else None
    return None


def _counter(host, ce, shape):
    with fresh(host, SCI_BLOCK_COUNTER) as h:
        host.set(h, SCI_PARAM_N, 1)  # 1 on every enabled clock, 0 elsewhere
        return host.gen(h, ce)


def _fir(host, ce, shape):
    with fresh(host, SCI_BLOCK_FIR) as h:
        host.set(h, SCI_TAPS, [1.0])
        return host.proc(h, ce, np.arange(1.0, np.prod(shape) + 1))  # a held sample tells the clock apart


def _circbuff_clocks(host, ce, shape):
    n = shape[0]
    with fresh(host, SCI_BLOCK_CIRCBUFF) as h:
        host.set(h, SCI_SIZE, max(2 * n, 1))
        host.set(h, SCI_VEC, np.arange(100.0, 100.0 + n))  # no read finds the buffer empty
        out = host.proc(h, ce, np.arange(1.0, n + 1))
        return out, host.get(h, SCI_PEEK_VEC)  # the reads, then the writes that stayed


# ---- running a case


class Rig:
    """A Host whose error handler shows, past pytest's capture, what was being tried."""

    def __init__(self, capi, capsys):
        self.capsys = capsys
        self.trying = ""
        self.host = Host(capi, handler=self._failed)

    def _failed(self, text, info, err):
        with self.capsys.disabled():
            sys.stdout.write("\nlibrary failure %r info=%d err=%d, the process ends; it was given %s\n"
                             % (text.decode(errors="replace"), info, err, self.trying))
            sys.stdout.flush()
        return 0

    def call(self, what, fn, *args):
        self.trying = what
        return fn(self.host, *args)


@pytest.fixture
def rig(capi, capsys):
    return Rig(capi, capsys)


def bits(result):
    """A result as its exact bits: NaNs compare by place (their payloads are no value)."""
    if isinstance(result, tuple):
        return tuple(bits(r) for r in result)
    a = np.array(result)
    data = a
    if a.dtype.kind in "fc":
        f = a.reshape(-1).view(np.float64)
        nan = np.isnan(f)
        data = (np.where(nan, 0.0, f), nan)
    return type(result).__name__, a.dtype.str, a.shape, np.array(data).tobytes()


def reference(case, fam, cls):
    """The same elements as a fresh C-ordered array of the record's own type, and its code."""
    arr = np.array(case.plain.tolist(), FAMILY_DTYPE[fam]).reshape(case.plain.shape)
    if cls == SCALAR:
        return arr.reshape(1), fam + SCALAR
    if cls == VECTOR:
        return arr.reshape(-1), fam + VECTOR
    return (arr.reshape(1, 1) if arr.ndim == 0 else arr), fam + MATRIX


def refused_as_expected(what, e, expected, name):
    assert type(e) in expected.must | expected.may, "%s raised %s: %s; expected %r" % (
        what, type(e).__name__, e, expected)
    assert re.search(r"\b%s\b" % name, str(e)), "%s: the message does not name %s: %s" % (what, name, e)


def holds_promise(rig, case, code, dest, name, expected):
    what = "%s=%r, code=%r" % (name, case, code)
    try:
        got = rig.call(what, dest, case.value, code, case.plain.shape)
    except (TypeError, ValueError) as e:
        event("refused")
        return refused_as_expected(what, e, expected, name)
    event("answered")
    assert not expected, "%s was accepted; expected %r" % (what, expected)
    fam, cls = record_of(case, code)
    ref, ref_code = reference(case, fam, cls)
    want = rig.call("the reference %r with code %r for %s" % (ref, ref_code, what), dest, ref,
                    ref_code if code is not None or case.plain.ndim == 0 else None, case.plain.shape)
    assert bits(got) == bits(want), "%s: answered %r, the same elements as %r: %r" % (what, got, ref, want)


# ---- the properties


@st.composite
def x_cases(draw):
    case = draw(cases(value_shapes()))
    options = [c for c in [None] + CODES if record_of(case, c)[1] != SCALAR and x_destination(case, c) is not None]
    if None in options and draw(st.booleans()):
        return case, None
    return case, draw(st.sampled_from(options)) if options else None


@st.composite
def param_cases(draw):
    case = draw(cases(value_shapes()))
    options = [c for c in [None] + CODES
               if (c is None or record_of(case, c)[1] != MATRIX) and param_destination(case, c) is not None]
    if None in options and draw(st.booleans()):
        return case, None
    return case, draw(st.sampled_from(options)) if options else None


# edges that random draws seldom reach: a 0-d array of each kind, and a list of an int beside a float
_INEXACT = 2**53 + 1


@settings(RUN, max_examples=600)
@given(case_code=x_cases())
@example(case_code=(Case(np.array(_INEXACT, np.uint64), "array", 0), VAR_DOUBLE + VECTOR))
@example(case_code=(Case(np.array(_INEXACT, np.int64), "array", 0), VAR_COMPLEX + MATRIX))
@example(case_code=(Case(np.array([_INEXACT, 1]), "mixed", 1), None))
def test_x_is_read_as_numpy_holds_it(rig, case_code):
    case, code = case_code
    dest = x_destination(case, code)
    if dest is None:  # no block reads this record for sure
        event("no block reads it")
        return
    holds_promise(rig, case, code, dest, "x", refusals(case, code))


@settings(RUN, max_examples=500)
@given(case_code=param_cases())
@example(case_code=(Case(np.array(_INEXACT, np.uint64), "array", 0), VAR_DOUBLE))
@example(case_code=(Case(np.array(2**31, np.uint32), "array", 0), None))
@example(case_code=(Case(np.nextafter(np.longdouble(1), np.longdouble(2)).reshape(()), "array", 0), None))
@example(case_code=(Case(np.array(2.0, np.float32), "array", 0), VAR_INT))
def test_parameter_is_read_as_numpy_holds_it(rig, case_code):
    case, code = case_code
    dest = param_destination(case, code)
    if dest is None:
        event("no block reads it")
        return
    holds_promise(rig, case, code, dest, "value", refusals(case, code))


@settings(RUN, max_examples=400)
@given(case=cases(clock_shapes(), elements=_clock_elements), one_column=st.sampled_from([_counter, _fir]))
def test_clock_enable_is_read_as_numpy_holds_it(rig, case, one_column):
    shape = case.plain.shape  # numpy reads [[], []] as 2 x 0, whatever it was made from
    # n x 2 goes to a two-column block; a vector, 1 x n and n x 1 to a one-column one
    dest = _circbuff_clocks if len(shape) == 2 and shape[1] == 2 and shape[0] != 1 else one_column
    what = "ce=%r" % case
    expected = clock_refusals(case)
    if not expected and len(shape) == 2 and 0 in shape and shape != (0, 2):
        event("no block reads it")  # blocks refuse an empty matrix as a one-column clock enable
        return
    try:
        got = rig.call(what + " to " + dest.__name__, dest, case.value, shape)
    except (TypeError, ValueError) as e:
        event("refused")
        return refused_as_expected(what, e, expected, "ce")
    event("answered")
    assert not expected, "%s was accepted; expected %r" % (what, expected)
    ref = np.array(case.plain.tolist(), bool).reshape(shape)
    want = rig.call("the reference %r for %s" % (ref, what), dest, ref, shape)
    assert bits(got) == bits(want), "%s: answered %r, the same clocks as %r: %r" % (what, got, ref, want)
