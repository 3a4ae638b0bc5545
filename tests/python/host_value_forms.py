"""Values for the host module's tests: every numeric dtype and byte order, in every layout, class and
Python form that numpy reads, each with numpy's reading of it and how it was made (a reproducer).

Nothing here knows the host module's rules: the tests predict those from the README."""

import collections.abc
import math
import operator

import numpy as np
from hypothesis import strategies as st
from hypothesis.extra.numpy import from_dtype

# ---- elements

NUMERIC = [np.bool_, np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32, np.uint64,
           np.float16, np.float32, np.float64, np.longdouble, np.complex64, np.complex128, np.clongdouble]
FAMILIES = {
    "bool": [np.bool_],
    "signed int": [np.int8, np.int16, np.int32, np.int64],
    "unsigned int": [np.uint8, np.uint16, np.uint32, np.uint64],
    "float": [np.float16, np.float32, np.float64],
    "long double": [np.longdouble, np.clongdouble],
    "complex": [np.complex64, np.complex128],
}
# every dtype in both byte orders
DTYPES = [np.dtype(t).newbyteorder(o) for t in NUMERIC for o in ("<>" if np.dtype(t).itemsize > 1 else "=")]

INT_EDGES = [2**31 - 1, 2**31, -(2**31), -(2**31) - 1, 2**32, 2**53, 2**53 + 1, 2**60, 2**63 - 1,
             -(2**63), 2**64 - 1, 127, 255, -128, 32767]
FLOAT_EDGES = [0.0, -0.0, 1.0, -1.0, 0.5, -1.5, 2.0**31, 2.0**31 - 1, -(2.0**31), 3e9, 1e-310, 1e300,
               float("nan"), float("inf"), float("-inf")]
# more digits than Python turns into a string (sys.get_int_max_str_digits() is 4300)
HUGE_INT = 10**4400 + 1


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


def elements(dt):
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


def clock_elements(dt):
    """Mostly 0 and 1, sometimes what a clock enable refuses."""
    if dt.kind == "b":
        return st.booleans()
    if dt.kind == "c":
        return st.sampled_from([0j, 1 + 0j, 1j])
    odd = {"i": [2, -1], "u": [255], "f": [0.5, float("nan"), 2.0]}[dt.kind]
    if dt == np.longdouble:
        odd = odd + [np.nextafter(np.longdouble(1), np.longdouble(2))]
    return st.sampled_from([0, 1] * 3 + ([-0.0] if dt.kind == "f" else []) + odd).map(dt.type)


# ---- shapes, by class: a layout is drawn first, then a class it applies to, then a shape of it

# empty, but with a dimension that a record's 32-bit row or column count does not hold
HUGE_EMPTY = [(2**31, 0), (0, 2**31), (2**32, 0), (0, 2**32 + 2), (3, 2**31, 0)]
VALUE_SHAPES = {
    "scalar": [()],
    "vector": [(1,), (2,), (3,), (4,)],
    "matrix": [(1, 1), (1, 3), (3, 1), (2, 3), (3, 3), (4, 1), (1, 4), (3, 4), (2, 1), (1, 2)],
    "n x 2": [(2, 2), (3, 2), (4, 2), (5, 2)],
    # an n x 0 matrix (n > 1) has no form a block reads for sure: only its refusals are predictable
    "empty": [(0,), (0, 0), (0, 1), (0, 2), (0, 3), (1, 0)],
    "3-D": [(1, 1, 1), (2, 1, 3), (0, 2, 2), (2, 0, 1), (3, 3, 3), (1, 2, 0)],
    "huge": HUGE_EMPTY,
}
CLOCK_SHAPES = {
    "scalar": [()],
    "vector": [(1,), (2,), (3,), (5,)],
    # blocks refuse an empty 1 x 0 or 0 x 1 matrix as a vector
    "matrix": [(1, 1), (2, 1), (1, 3), (4, 1), (1, 5)],
    "n x 2": [(2, 2), (3, 2), (4, 2), (5, 2)],
    "empty": [(0,), (0, 2)],
    "3-D": [(2, 3, 1), (2, 0, 1), (1, 0, 2), (0, 0, 2)],
    "huge": HUGE_EMPTY,
}
# sizes on both sides of each size the host module's reading branches on (16, 64 and 4096
# elements), as vectors, single rows or columns and n x 2 matrices; drawn now and then, as they cost
EDGE_SIZES = (15, 16, 17, 63, 64, 65, 4095, 4096, 4097)
EDGE_SHAPES = ([(n,) for n in EDGE_SIZES]
               + [(1, 15), (17, 1), (1, 63), (65, 1), (4095, 1), (1, 4097)]
               + [(n, 2) for n in (7, 8, 9, 31, 32, 33, 2047, 2048, 2049)])
# bool bytes that numpy reads as True and that no record may carry as they are
ODD_BYTES = [2, 127, 128, 255]

# ---- values whose own code lies, or is asked more than once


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


_LYING_SCALARS = {}


def lying_scalar_type(base, says=7):
    """A subclass of numpy scalar type base whose every method and attribute that could tell its
    number says `says` (and whose comparisons all say yes); only its memory holds its number,
    as numpy reads it."""
    key = (base, says)
    if key not in _LYING_SCALARS:
        says_it = lambda self, *args, **kwargs: says  # noqa: E731
        yes = lambda self, other: True  # noqa: E731
        _LYING_SCALARS[key] = type("Lying_" + base.__name__, (base,), dict(
            __index__=says_it, __int__=says_it, __trunc__=says_it, __floor__=says_it, __ceil__=says_it,
            __round__=says_it, __float__=lambda self: float(says), __complex__=lambda self: complex(says),
            __bool__=lambda self: not base.__bool__(self),
            # a class that defines __eq__ loses its hash: this one keeps the numpy scalar's
            __eq__=yes, __ne__=yes, __lt__=yes, __le__=yes, __gt__=yes, __ge__=yes, __hash__=base.__hash__,
            item=says_it, tolist=says_it, astype=says_it, is_integer=lambda self: True,
            real=property(says_it), imag=property(says_it), dtype=property(lambda self: np.dtype(np.int8)),
            __array__=lambda self, *args, **kwargs: np.array(says),
        ))
    return _LYING_SCALARS[key]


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


class Changing:
    """Presents another array each time it is asked for one (a live feed would): its answers in
    turn, the last one from then on."""

    def __init__(self, answers):
        self.answers, self.asked = answers, 0

    def _next(self):
        a = self.answers[min(self.asked, len(self.answers) - 1)]
        self.asked += 1
        return a


class ChangingInterface(Changing):
    __array_interface__ = property(lambda self: self._next().__array_interface__)


class ChangingStruct(Changing):
    __array_struct__ = property(lambda self: self._next().__array_struct__)


class ChangingArray(Changing):
    __array__ = property(lambda self: (lambda a: lambda dtype=None, copy=None: a)(self._next()))


class ArrayAndInterface(ChangingInterface):
    """numpy reads the array interface; its __array__ gives another array."""

    def __init__(self, answers, other):
        super().__init__(answers)
        self.other = other

    def __array__(self, dtype=None, copy=None):
        return self.other


class Overread(Exception):
    """A lazy sequence was read further than the value's refusal needs."""


class Tally:
    """Counts the items lazy sequences made; past budget (if one is set) the next one raises."""

    def __init__(self, budget=None):
        self.made, self.budget = 0, budget

    def add(self):
        self.made += 1
        if self.budget is not None and self.made > self.budget:
            raise Overread("%d items made of a value whose refusal needs at most %d" % (self.made, self.budget))


class Lazy(collections.abc.Sequence):
    """A sequence that makes each item when it is asked for (as a view over a file would), and
    counts them."""

    def __init__(self, n, item, tally=None):
        self.n, self.item, self.tally = n, item, tally or Tally()

    def __len__(self):
        return self.n

    def __getitem__(self, i):
        if isinstance(i, slice):
            return [self[k] for k in range(*i.indices(self.n))]
        i = operator.index(i)
        if i < 0:
            i += self.n
        if not 0 <= i < self.n:
            raise IndexError(i)
        self.tally.add()
        return self.item(i)

    def __repr__(self):
        return "Lazy(%d)" % self.n


# ---- layouts and forms: make(A, i) -> (value, how), A a C-ordered array of the dtype under test


def _stepped(a, step):
    big = np.zeros(tuple(2 * d for d in a.shape), a.dtype)
    window = tuple(slice(None, None, step) for _ in a.shape) + (Ellipsis,)  # a 0-d view of a 0-d array
    big[window] = a
    return big[window]


def _flipped(a):
    back = (slice(None, None, -1),) * a.ndim + (Ellipsis,)
    return a[back].copy()[back]


def _tuples(v):
    return tuple(_tuples(e) for e in v) if isinstance(v, list) else v


def _layout(a, i):
    """a in memory as it is, Fortran-ordered or reversed (i picks), for the forms that wrap an array;
    and how it was made, from A."""
    if i % 3 == 1 and a.ndim >= 2:
        return np.asfortranarray(a), "np.asfortranarray(A)"
    if i % 3 == 2 and a.ndim >= 1:
        return _flipped(a), "A[%s].copy()[%s]" % ((("::-1, " * a.ndim)[:-2],) * 2)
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


class SubMasked(np.ma.MaskedArray):
    pass


class LyingMasked(np.ma.MaskedArray):
    """Says it has no mask and offers an empty array: numpy reads its data, and its mask where
    numpy's masked arrays keep it."""

    mask = property(lambda self: np.ma.nomask)

    def filled(self, *args, **kwargs):
        return np.zeros(0)

    def __array__(self, *args, **kwargs):
        return np.zeros(0)


def _frozen(a):
    a = a.copy()
    a.setflags(write=False)
    return a


# the same elements in other memory, for a masked array's data and its mask alike
LAYOUTS = {
    "A": lambda a: a,
    "np.asfortranarray(A)": np.asfortranarray,
    "np.ascontiguousarray(A.T).T": lambda a: np.ascontiguousarray(a.T).T,
    "A at [::2] of zeros twice its size": lambda a: _stepped(a, 2),
    "A at [::-2] of zeros twice its size": lambda a: _stepped(a, -2),
    "A[::-1].copy()[::-1]": lambda a: _flipped(a),
    "A, made read-only": _frozen,
    "A unaligned": lambda a: _unaligned(a, 0)[0],
    "np.broadcast_to(A[:1], A.shape)": lambda a: _broadcast(a, 0)[0],
    "A.view(Sub)": lambda a: a.view(Sub),
}
MASK_LAYOUTS = dict(LAYOUTS, **{
    "A with each True as byte 2": lambda m: (m.view(np.uint8) * np.uint8(2)).view(bool),
    "A with each True as byte 255": lambda m: (m.view(np.uint8) * np.uint8(255)).view(bool),
    # no element masked: np.ma.nomask; every element masked: mask=True
    "a bool": None,
})
MASKED_CLASSES = [np.ma.MaskedArray, SubMasked, LyingMasked]
PLACES = ("first", "middle", "last", "anywhere")
_HOLE_PLANS = 2 * len(PLACES)  # one hole or two, at places of PLACES


def place(where, n, i):
    """The flat index of a place in a value of n elements (i picks "anywhere")."""
    return {"first": 0, "middle": n // 2, "last": n - 1}.get(where, i % max(n, 1))


def masked_index(data, mask, cls=0, plan=0):
    """The i that makes a masked form put A in layout data, its mask in layout mask, as a masked
    array of class MASKED_CLASSES[cls]; plan picks the masked places (masked_hole)."""
    nd, nm = len(LAYOUTS), len(MASK_LAYOUTS)
    return list(LAYOUTS).index(data) + nd * (list(MASK_LAYOUTS).index(mask) + nm * (cls + len(MASKED_CLASSES) * plan))


def _masked_in_layouts(holes):
    """A as a masked array, its data and its mask each in a layout of their own (i picks them,
    the class and, where holes, the masked places: one or two of first, middle, last, anywhere)."""

    def make(a, i):
        nd, nm = len(LAYOUTS), len(MASK_LAYOUTS)
        data_name = list(LAYOUTS)[i % nd]
        mask_name = list(MASK_LAYOUTS)[(i // nd) % nm]
        cls = MASKED_CLASSES[(i // (nd * nm)) % len(MASKED_CLASSES)]
        plan = (i // (nd * nm * len(MASKED_CLASSES))) % _HOLE_PLANS
        mask = np.zeros(a.shape, bool)
        shown = "False"
        if holes:
            flat = sorted({place(PLACES[(plan + k) % len(PLACES)], a.size, i * 7919 + k) for k in range(1 + plan // 4)})
            mask.reshape(-1)[flat] = True
            shown = "m.flat[%s] = True" % flat
        if MASK_LAYOUTS[mask_name] is None:
            m, mask_text = bool(holes), "True" if holes else "np.ma.nomask"
        else:
            m, mask_text = MASK_LAYOUTS[mask_name](mask), mask_name.replace("A", "m", 1)
        value = np.ma.MaskedArray(LAYOUTS[data_name](a), mask=m)
        if cls is not np.ma.MaskedArray:
            value = value.view(cls)
        return value, "np.ma.MaskedArray(%s, mask=%s)%s, m = np.zeros(A.shape, bool)%s" % (
            data_name, mask_text, "" if cls is np.ma.MaskedArray else ".view(%s)" % cls.__name__,
            ", " + shown if holes else "")

    return make


def masked_places(value):
    """Where numpy reads a masked array as masked (C order), as indices; none for another value."""
    if not isinstance(value, np.ma.MaskedArray):
        return set()
    m = np.ma.getmaskarray(value)
    if m.ndim == 0:
        return {()} if m[()] else set()
    return {tuple(int(j) for j in ix) for ix in np.argwhere(m)}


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
    """A's elements as a list with one of them of a wider kind than the others (an int beside
    bools, a float beside ints, a complex beside floats), or a float beside complex numbers."""
    flat = a.ravel().tolist()
    k = i % len(flat)
    widen = {"b": int, "i": float, "u": float, "f": complex, "c": lambda z: complex(z).real}[a.dtype.kind]
    flat[k] = widen(flat[k])
    return _nested(flat, a.shape), "A.tolist() with element %d made %s" % (k, type(flat[k]).__name__)


def _huge(a, i):
    """A's elements as a list with one of them an int of more digits than Python prints."""
    flat = a.ravel().tolist()
    k = i % len(flat)
    flat[k] = HUGE_INT if i % 2 == 0 else -HUGE_INT
    return _nested(flat, a.shape), "A.tolist() with element %d made %s(10**4400 + 1)" % (k, "-" if i % 2 else "")


def _lying(a, i):
    """A's elements as a list of subclasses of int, float or complex whose conversions say 7."""
    cls = {"i": LyingInt, "u": LyingInt, "f": LyingFloat, "c": LyingComplex}[a.dtype.kind]
    return _nested([cls(v) for v in a.ravel().tolist()], a.shape), "A.tolist(), each element a %s" % cls.__name__


def _lying_numpy(a, i):
    """A's elements as numpy scalars of a subclass of A's type whose methods all say 7."""
    cls = lying_scalar_type(a.dtype.type)
    if a.ndim == 0:
        return cls(a[()]), "%s(A[()])" % cls.__name__
    return _nested([cls(v) for v in a.ravel()], a.shape), "A.tolist(), each element a %s" % cls.__name__


def _lazy(a, i):
    """A's rows (and their rows) as sequences that make each item when it is asked for; or, on odd
    i, a list of such rows."""
    def lazy(v):
        if not isinstance(v, list):
            return v
        items = [lazy(e) for e in v]
        return Lazy(len(items), items.__getitem__)

    rows = a.tolist()
    if i % 2 and a.ndim >= 2:
        return [lazy(r) for r in rows], "a list of A's rows, each a sequence made on demand"
    return lazy(rows), "A as a sequence of rows made on demand"


def _array_like(a, i):
    a, text = _layout(a, i)
    return ArrayLike(a), "an object whose __array__ gives %s once, a 3 x 3 x 3 array after" % text


def _interface(a, i):
    a, text = _layout(a, i)
    return Interface(a), "an object whose __array_interface__ is that of %s" % text


def _later_answers(a):
    """What a changing object answers after its first answer: A's elements changed, then a 3-D array."""
    with np.errstate(over="ignore"):
        other = np.array(~a if a.dtype.kind == "b" else a + a.dtype.type(1))  # a 0-d one's too is an array
    return [other, np.zeros((3, 3, 3), a.dtype)]


def _changing(cls, through):
    def make(a, i):
        a, text = _layout(a, i)
        return cls([a] + _later_answers(a)), "an object whose %s gives %s first, then others" % (through, text)

    return make


def _array_and_interface(a, i):
    a, text = _layout(a, i)
    return (ArrayAndInterface([a] + _later_answers(a), _later_answers(a)[0]),
            "an object whose __array_interface__ gives %s first, then others, and whose __array__ another" % text)


def _small(shape):
    return max(shape, default=0) <= max(EDGE_SIZES)  # a list of 2**31 empty lists would not do


def _any(*args):
    return True


class Form:
    """A way to present A: which shapes and dtypes it applies to, and how to make it."""

    def __init__(self, make, on_shape=_any, on_dtype=_any, as_given=False, first_ask=False):
        self.make, self.on_shape, self.on_dtype = make, on_shape, on_dtype
        self.as_given = as_given  # numpy's reading of A is the value's: elements as given
        self.first_ask = first_ask  # the value is what numpy reads from a fresh one, once


def _size(shape):
    return math.prod(shape)


_LISTED = dict(on_shape=_small)
FORMS = {
    "array": Form(lambda a, i: (a, "A")),
    "fortran": Form(lambda a, i: (np.asfortranarray(a), "np.asfortranarray(A)")),
    "transposed": Form(lambda a, i: (np.ascontiguousarray(a.T).T, "np.ascontiguousarray(A.T).T")),
    "stepped": Form(lambda a, i: (_stepped(a, 2), "A at [::2] of zeros twice its size")),
    "reversed": Form(lambda a, i: (_stepped(a, -2), "A at [::-2] of zeros twice its size")),
    "flipped": Form(lambda a, i: (_flipped(a), "A[::-1].copy()[::-1] in every dimension")),
    "broadcast": Form(_broadcast),
    "readonly": Form(_readonly),
    "unaligned": Form(_unaligned),
    "sub": Form(_view(Sub)),
    "liar": Form(_view(Liar)),
    "matrix": Form(_matrix, on_shape=lambda s: len(s) <= 2),
    "masked": Form(_masked_in_layouts(False)),
    "masked_hole": Form(_masked_in_layouts(True), on_shape=lambda s: _size(s) >= 1),
    "numpy_scalar": Form(lambda a, i: (a[()], "A[()]"), on_shape=lambda s: s == ()),
    "list": Form(lambda a, i: (a.tolist(), "A.tolist()"), as_given=True, **_LISTED),
    "tuple": Form(lambda a, i: (_tuples(a.tolist()), "A.tolist() as nested tuples"), as_given=True,
                  on_shape=lambda s: len(s) >= 1 and _small(s)),
    # numpy scalars, or row arrays
    "rows": Form(lambda a, i: (list(a), "list(A)"), as_given=True, on_shape=lambda s: len(s) >= 1 and _small(s)),
    "objects": Form(_objects, **_LISTED),
    "mixed": Form(_mixed, on_shape=lambda s: _size(s) >= 1 and _small(s)),
    "huge_int": Form(_huge, on_shape=lambda s: _size(s) >= 1 and _small(s)),
    # no Python number holds a long double; bool cannot be subclassed
    "lying": Form(_lying, as_given=True, **_LISTED,
                  on_dtype=lambda d: d.kind in "iufc" and d.type not in (np.longdouble, np.clongdouble)),
    "lying_numpy": Form(_lying_numpy, as_given=True, on_dtype=lambda d: d.kind != "b", **_LISTED),
    "lazy": Form(_lazy, as_given=True, on_shape=lambda s: len(s) >= 1 and _small(s)),
    # an __array__ that answers once is asked here no more than that
    "array_like": Form(_array_like, as_given=True),
    "interface": Form(_interface),
    "changing_interface": Form(_changing(ChangingInterface, "__array_interface__"), first_ask=True),
    "changing_struct": Form(_changing(ChangingStruct, "__array_struct__"), first_ask=True),
    "changing_array": Form(_changing(ChangingArray, "__array__ (a property)"), first_ask=True),
    "array_and_interface": Form(_array_and_interface, first_ask=True),
}
# forms whose empty value is an empty sequence, which carries no kind of its own
_NO_KIND_WHEN_EMPTY = ("list", "tuple", "lying", "lying_numpy", "rows", "objects", "lazy")


def applies(form, shape, dt):
    f = FORMS[form]
    return f.on_shape(shape) and f.on_dtype(dt)


class Case:
    """A value, what numpy reads from it, and how it was made (a reproducer). The value
    is made afresh each time it is read, so a case can be sent more than once."""

    def __init__(self, base, form, i, raw=None, made=None):
        self.form = form
        f = FORMS[form]
        self._make = lambda: f.make(base.copy(), i)
        value, how = self._make()
        if form in ("mixed", "huge_int"):
            self.plain = np.empty(base.shape, object)  # the Python numbers as given
            self.plain[...] = np.array(value, object) if base.ndim > 1 else value
        elif f.as_given:
            # elements as given: numpy would read [0, 2**64 - 1] as floats, the host as integers
            self.plain = base.reshape(np.shape(value) if form != "array_like" else base.shape)
        else:
            # numpy's reading of the value; of a changing one, of a fresh one, asked once
            self.plain = np.array(np.asarray(self._make()[0] if f.first_ask else value))
        self.mask_places = masked_places(value)
        self.masked = bool(self.mask_places)
        empty = len(base) == 0 if form == "rows" else base.size == 0
        self.kind_known = not (empty and form in _NO_KIND_WHEN_EMPTY)
        self.memo = {}  # what a test works out of the case once
        if made is None:
            if raw is not None:
                made = "np.array(%r, np.uint8).view(bool).reshape(%r)" % (raw.tolist(), base.shape)
            elif base.size <= 64 and _small(base.shape):
                made = "np.array(%r, dtype=%r).reshape(%r)" % (base.tolist(), base.dtype.str, base.shape)
            else:
                made = "np.zeros(%r, dtype=%r)" % (base.shape, base.dtype.str)
        self.recipe = "[%s] %s with A = %s" % (form, how, made)

    @property
    def value(self):
        return self._make()[0]

    def __repr__(self):
        return self.recipe


def base_array(dt, shape, values):
    """values (a flat list) as a C-ordered array of dt, byte order included."""
    with np.errstate(over="ignore"):
        return np.array(values, dt.newbyteorder("=")).astype(dt).reshape(shape)


def valid_elements(dt, n, rng, zero_one=False):
    """n small numbers that dt holds exactly and every record of its family takes (0 and 1 where
    zero_one)."""
    if dt.kind == "b" or zero_one:
        return rng.integers(0, 2, n)
    if dt.kind == "i":
        return rng.integers(-60, 60, n)
    if dt.kind == "u":
        return rng.integers(0, 120, n)
    if dt.kind == "f":
        return rng.integers(-16, 16, n) / 4
    return rng.integers(-16, 16, n) / 4 + 1j * rng.integers(-16, 16, n) / 4


def edge_array(dt, shape, seed=0, planted=(), zero_one=False, raw=False):
    """(A, its bytes or None): valid elements of dt from seed, with the (flat index, element)
    pairs planted; where raw, a bool array of bytes 0 and 1 with the planted bytes."""
    n = _size(shape)
    values = valid_elements(dt, n, np.random.default_rng(seed), zero_one)
    if raw:
        data = values.astype(np.uint8)
        for k, byte in planted:
            data[k] = byte
        return data.reshape(shape).view(bool), data
    values = values.tolist()
    for k, v in planted:
        values[k] = v
    return base_array(dt, shape, values), None


@st.composite
def edge_cases(draw, form, shapes, elements, zero_one):
    """A value of a size on either side of one the host module branches on: valid elements with
    at most two drawn ones (first, middle, last or anywhere), which may be refused."""
    f = FORMS[form]
    shape = draw(st.sampled_from(shapes))
    dt = draw(st.sampled_from([d for d in DTYPES if f.on_dtype(d)]))
    n = _size(shape)
    where = draw(st.lists(st.one_of(st.sampled_from([0, n // 2, n - 1]), st.integers(0, n - 1)), max_size=2))
    raw = dt.kind == "b" and draw(st.booleans())
    planted = [(k, draw(st.sampled_from(ODD_BYTES) if raw else elements(dt.newbyteorder("=")))) for k in where]
    seed = draw(st.integers(0, 255))
    base, data = edge_array(dt, shape, seed, planted, zero_one, raw)
    made = "edge_array(np.dtype(%r), %r, seed=%d, planted=%r%s%s)" % (
        dt.str, shape, seed, planted, ", zero_one=True" if zero_one else "", ", raw=True" if raw else "")
    return Case(base, form, draw(st.integers(0, 4095)), data, made)


@st.composite
def cases(draw, shape_classes, elements=elements, edges=(), zero_one=False):
    """A layout first (each gets a fair share), then a class of shapes it applies to, a shape of
    it, a dtype it applies to, and elements; now and then a shape of edges instead, with valid
    elements (0 and 1 where zero_one) but for a few drawn ones."""
    form = draw(st.sampled_from(sorted(FORMS)))
    f = FORMS[form]
    at_edges = [s for s in edges if f.on_shape(s)]
    if at_edges and draw(st.integers(0, 7)) == 7:
        return draw(edge_cases(form, at_edges, elements, zero_one))
    names = [n for n, shapes in shape_classes.items() if any(map(f.on_shape, shapes))]
    shape = draw(st.sampled_from([s for s in shape_classes[draw(st.sampled_from(names))] if f.on_shape(s)]))
    dt = draw(st.sampled_from([d for d in DTYPES if f.on_dtype(d)]))
    n = _size(shape)
    if dt.kind == "b" and draw(st.booleans()):
        # numpy reads every non-zero byte of a bool array as True
        raw = np.array(draw(st.lists(st.sampled_from([0, 1] + ODD_BYTES), min_size=n, max_size=n)), np.uint8)
        return Case(raw.reshape(shape).view(bool), form, draw(st.integers(0, 4095)), raw)
    base = base_array(dt, shape, draw(st.lists(elements(dt.newbyteorder("=")), min_size=n, max_size=n)))
    return Case(base, form, draw(st.integers(0, 4095)))


# ---- every layout for every class of shapes and every family of dtypes, as fixed cases


def _misread(a):
    """Readings of a that a reader ignoring its layout could make: reversed, in Fortran order."""
    wrong = [a[(slice(None, None, -1),) * a.ndim]]
    return wrong + [a.ravel(order="F").reshape(a.shape)] if a.ndim >= 2 else wrong


def table_elements(dt, shape, rng, zero_one):
    """Small valid elements of dt, that no misread layout of their array holds as they are."""
    n = _size(shape)
    for _ in range(20):
        a = np.array(valid_elements(dt, n, rng, zero_one)).reshape(shape)
        if a.size < 2 or not any(np.array_equal(a, m) for m in _misread(a)):
            break
    return a.ravel().tolist()


def layout_table(form, shape_classes, dtype_groups, zero_one=lambda shape, dt: False):
    """Fixed cases of form: one per class of shapes and group of dtypes where the form applies to
    some shape of the class and dtype of the group (each in turn picks the shape, the dtype, its
    byte order and, for bool, raw bytes other than 0 and 1)."""
    k = 0
    for shapes in shape_classes.values():
        for types in dtype_groups.values():
            # a type in both byte orders; a dtype as it is
            dtypes = [d for t in types for d in ([t] if isinstance(t, np.dtype) else
                                                 [np.dtype(t).newbyteorder(o) for o in "<>"])]
            pairs = [(s, d) for s in shapes for d in dtypes if applies(form, s, d)]
            if not pairs:
                continue
            k += 1
            shape, dt = pairs[(k * 7) % len(pairs)]
            rng = np.random.default_rng(k)
            values = table_elements(dt, shape, rng, zero_one(shape, dt))
            if dt.kind == "b" and k % 2 and _size(shape):
                raw = np.array(values, np.uint8) * rng.choice(np.array([1, 2, 255], np.uint8), len(values))
                yield Case(raw.reshape(shape).view(bool), form, 37 * k, raw)
            else:
                # 37 * k: k's layouts, and a masked form's data and mask layouts, vary together
                yield Case(base_array(dt, shape, values), form, 37 * k)


# Types whose metaclass raises on lookups, raises on hashing and comparing, or poses as float (the
# same hash, equal to everything). Whatever an object of such a type says of itself (7.0, a
# length of 1), it is no number. Where the lookups raise, the type has no sequence methods of its
# own, so that they are looked up.
class RaisesOnLookups(type):
    def __getattr__(cls, name):
        raise RuntimeError("no lookups")


class RaisesOnHash(type):
    def __hash__(cls):
        raise RuntimeError("no hash")

    def __eq__(cls, other):
        raise RuntimeError("no comparing")


class PosesAsFloat(type):
    def __hash__(cls):
        return hash(float)

    def __eq__(cls, other):
        return True

    def __getattribute__(cls, name):
        if name in ("__name__", "__mro__", "__dict__", "__class__"):
            return type.__getattribute__(cls, name)
        raise RuntimeError("no lookups")


_SAYS_SEVEN = {"__float__": lambda s: 7.0, "__index__": lambda s: 7, "__int__": lambda s: 7}
_SEQUENCE_OF_SEVEN = dict(_SAYS_SEVEN, __len__=lambda s: 1, __getitem__=lambda s, i: 7.0)
Unlookable = RaisesOnLookups("Unlookable", (), dict(_SAYS_SEVEN))
Unhashable = RaisesOnHash("Unhashable", (), dict(_SEQUENCE_OF_SEVEN))
FloatPoser = PosesAsFloat("FloatPoser", (), dict(_SEQUENCE_OF_SEVEN))
ODD_TYPES = [Unlookable, Unhashable, FloatPoser]
