"""The host module reads a value as numpy holds it, once, whatever its dtype, byte order, layout,
class, Python form or size: each value is either refused (TypeError or ValueError, for a reason the
README gives, predicted here from the value's elements, with a short message naming the argument
and, where elements decide it, the index of one of them) or answered as the README and the block
reference say the block answers those elements: a Python number, a 1-D or a 2-D array of the
family's dtype and the block's shape, worked out here. Values are generated (a layout first, then
a shape and a dtype it applies to; now and then a size on either side of those the module
branches on), and every layout is also sent in every class of shapes and every family of dtypes
as a fixed case.

Every library failure ends the process, so each value goes only where its record is read, and the
error handler prints the value being tried before the abort."""

import contextlib
import ctypes
import decimal
import fractions
import itertools
import re
import sys

import numpy as np
import pytest
from host_value_forms import (
    CLOCK_SHAPES,
    EDGE_SHAPES,
    FAMILIES,
    FORMS,
    HUGE_INT,
    NUMERIC,
    ODD_TYPES,
    VALUE_SHAPES,
    Case,
    Lazy,
    Tally,
    cases,
    clock_elements,
    edge_array,
    layout_table,
    lying_scalar_type,
    masked_index,
)
from hypothesis import HealthCheck, currently_in_test_context, event, example, given, settings
from hypothesis import strategies as st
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
    SCI_RESET,
    SCI_SIZE,
    SCI_SYMBOL_SIZE,
    SCI_TAPS,
    SCI_THRESHOLD,
    SCI_TYPE,
    SCI_VEC,
    VAR_BOOL,
    VAR_COMPLEX,
    VAR_DOUBLE,
    VAR_INT,
    Block,
    Host,
)

REAL, COMPLEX, INT, BOOL = VAR_DOUBLE, VAR_COMPLEX, VAR_INT, VAR_BOOL
SCALAR, VECTOR, MATRIX = 0, 1, 2
CODES = [fam + shape for fam in (REAL, COMPLEX, INT, BOOL) for shape in (SCALAR, VECTOR, MATRIX)]
FAMILY_DTYPE = {REAL: np.float64, COMPLEX: np.complex128, INT: np.int32, BOOL: np.bool_}
KIND_FAMILY = {"b": BOOL, "i": INT, "u": INT, "f": REAL, "c": COMPLEX}
I32 = (-(2**31), 2**31 - 1)
# a refusal's message, whatever the value's size: room for the argument, the element and what was expected
MESSAGE_BOUND = 400

pytestmark = pytest.mark.filterwarnings("ignore:the matrix subclass:PendingDeprecationWarning")

# fixed derandomized runs: a failure always shows on the same examples
RUN = settings(
    derandomize=True,
    deadline=None,
    database=None,
    suppress_health_check=[HealthCheck.function_scoped_fixture, HealthCheck.too_slow],
)


# ---- what the README says a value is, and which values it refuses


def _exact_in_double(v):
    """Whether a double holds v exactly (only a long double, or a Python int, can be one it does not)."""
    if isinstance(v, int) and not isinstance(v, bool):
        try:
            return int(float(v)) == v
        except OverflowError:  # more than a double's range
            return False
    if isinstance(v, np.clongdouble):
        return _exact_in_double(v.real) and _exact_in_double(v.imag)
    if isinstance(v, np.longdouble):
        return bool(v != v or np.longdouble(np.float64(v)) == v)
    return True


def element_refusals(v, fam):
    """Exception types the README gives for element v (as numpy reads it) in a record of fam."""
    if isinstance(v, (np.longdouble, np.clongdouble)) and not _exact_in_double(v):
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
        return set() if _exact_in_double(v) else {ValueError}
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
    raised); may: types the README leaves open (the value is refused with one or answered).
    places: for each type, where the elements that decide it are (C order of numpy's reading);
    unplaced: the types a refusal may also raise for the value as a whole, naming no element."""

    def __init__(self, must=(), may=(), places=None, unplaced=()):
        self.must, self.may = set(must), set(may)
        self.places, self.unplaced = places or {}, set(unplaced)

    def __bool__(self):
        return bool(self.must)

    def __repr__(self):
        return " or ".join(sorted(t.__name__ for t in self.must | self.may)) or "an answer"


def _element_places(case, fam, judge):
    """Exception type -> where numpy's reading of the value holds an element that judge(v, fam)
    refuses with it, and where it is masked; worked out once per case."""
    key = (judge, fam)
    if key not in case.memo:
        places = {ValueError: set(case.mask_places), TypeError: set()}
        plain = case.plain
        if plain.dtype.kind != "O" and plain.size > 64:
            # a large value holds few distinct numbers: each is judged once
            distinct, where = np.unique(plain.reshape(-1), return_inverse=True)
            verdicts = [judge(v, fam) for v in distinct.tolist()]
            for t in places:
                refused = np.array([t in verdict for verdict in verdicts], bool)[where].reshape(plain.shape)
                places[t].update(map(tuple, np.argwhere(refused).tolist()))
        else:
            for i, v in zip(np.ndindex(plain.shape), plain.ravel().tolist()):
                for t in judge(v, fam):
                    places[t].add(i)
        case.memo[key] = places
    return case.memo[key]


def refusals(case, code):
    plain = case.plain
    fam, cls = record_of(case, code)
    whole = set()  # refusals of the value as a whole
    if plain.ndim > 2 or max(plain.shape, default=0) > I32[1]:
        whole.add(ValueError)
    if code is not None and cls == SCALAR and plain.size != 1:
        whole.add(ValueError)
    if code is not None and cls == VECTOR and plain.ndim == 2 and min(plain.shape) > 1:
        whole.add(ValueError)
    places = _element_places(case, fam, element_refusals)
    errors = whole | {t for t, at in places.items() if at}
    # an empty complex array holds no complex value, but it is one
    may = {TypeError} if plain.dtype.kind == "c" and fam != COMPLEX else set()
    return Expected(errors, may, places, whole | (may if plain.size == 0 else set()))


def clock_element_refusals(v, fam=None):
    if isinstance(v, (np.longdouble, np.clongdouble)) and not _exact_in_double(v):
        return {ValueError}
    if isinstance(v, (complex, np.complexfloating)):
        return {TypeError}
    return set() if v == 0 or v == 1 else {ValueError}


def clock_refusals(case):
    plain = case.plain
    whole = {ValueError} if plain.ndim > 2 or max(plain.shape, default=0) > I32[1] else set()
    places = _element_places(case, None, clock_element_refusals)
    errors = whole | {t for t, at in places.items() if at}
    may = {TypeError} if plain.dtype.kind == "c" else set()
    if plain.ndim == 0:
        may |= {TypeError, ValueError}  # the README takes a sequence: a lone number may be refused
    return Expected(errors, may, places, whole | (may if plain.size == 0 else set()))


# ---- where values go: blocks whose answers show every element and its place


@contextlib.contextmanager
def fresh(host, block_type):
    """A new block, destroyed after use, also when the call is refused."""
    h = host.create(block_type)
    try:
        yield h
    finally:
        host.destroy(h)


def _matrix_result(m):
    """A matrix result as the README gives it: one of no rows is 0 x 0."""
    return m if m.shape[0] else np.zeros((0, 0), m.dtype)


# Each destination's expect(ref, shape) is its answer as the README gives it, worked out here from
# ref, the value's elements as a fresh array of the record's own type (reference()).


def _circbuff(block_type):
    def run(host, x, code, shape):
        n = int(np.prod(shape))
        with fresh(host, block_type) as h:
            host.set(h, SCI_SIZE, max(n, 1))
            return host.proc(h, np.ones((n, 2), bool), x, code=code)  # each sample written, then read

    run.expect = lambda ref, shape: ref.reshape(-1)  # the samples back, in order
    return run


def _int2bin(host, x, code, shape):
    n = int(np.prod(shape))
    with fresh(host, SCI_BLOCK_INT2BIN) as h:
        host.set(h, SCI_SYMBOL_SIZE, 32)  # every bit of every integer
        return host.proc(h, np.ones(n, bool), x, code=code)


# each integer's 32 bits, most significant first, of its two's complement
_int2bin.expect = lambda ref, shape: _matrix_result(
    ((ref.reshape(-1).astype(np.int64)[:, None] >> np.arange(31, -1, -1)) & 1).astype(bool))


def _as_matrix(shape):
    return shape if len(shape) == 2 else (1, int(np.prod(shape)))


def _cofdm_sel(host, x, code, shape):
    r, c = _as_matrix(shape)
    with fresh(host, SCI_BLOCK_COFDM_SEL) as h:
        host.set(h, SCI_COFDM_NFFT, c)
        host.set(h, SCI_COFDM_SEL_CARRIERS, np.arange(c, dtype=np.int32))  # every carrier, in place
        return host.proc(h, np.ones(r, bool), x, code=code)


_cofdm_sel.expect = lambda ref, shape: _matrix_result(ref.reshape(_as_matrix(shape)))


def _mix(host, x, code, shape):
    with fresh(host, SCI_BLOCK_MIX) as h:
        return host.proc(h, np.ones(shape[0], bool), x, code=code)


def _mix_expect(ref, shape):
    m = ref.reshape(_as_matrix(shape))
    with np.errstate(all="ignore"):  # inf times 0 is NaN, as the block's arithmetic gives it
        return m[:, 0] * m[:, 1]


_mix.expect = _mix_expect


def _binbuff(host, x, code, shape):
    r, c = _as_matrix(shape)
    with fresh(host, SCI_BLOCK_BINBUFF) as h:
        host.set(h, SCI_SIZE, max(r * c, 1))
        host.set(h, SCI_SYMBOL_SIZE, c)  # each row written, then read back whole
        return host.proc(h, np.ones((r, 2), bool), x, code=code)


_binbuff.expect = lambda ref, shape: _matrix_result(ref.reshape(_as_matrix(shape)))


def _bin2int(host, x, code, shape):
    r, c = _as_matrix(shape)
    with fresh(host, SCI_BLOCK_BIN2INT) as h:
        host.set(h, SCI_SYMBOL_SIZE, c)
        return host.proc(h, np.ones(r, bool), x, code=code)


def _bin2int_expect(ref, shape):
    r, c = _as_matrix(shape)  # column 0 the most significant bit
    return (ref.reshape(r, c).astype(np.int64) << np.arange(c - 1, -1, -1)).sum(axis=1, dtype=np.int64).astype(np.int32)


_bin2int.expect = _bin2int_expect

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


def _stored_vector(ref, shape):
    return ref.reshape(-1)


def _stored_scalar(ref, shape):
    return ref.reshape(-1)[0].item()  # a Python number of the family's type, a bool for a boolean


def _set_get(block_type, param, setup=(), expect=_stored_vector):
    def run(host, value, code, shape):
        with fresh(host, block_type) as h:
            for p, v in setup:
                host.set(h, p, v(shape) if callable(v) else v)
            host.set(h, param, value, code=code)
            return host.get(h, param)

    run.expect = expect  # get gives back what set stored
    return run


PARAM_SCALAR = {
    REAL: _set_get(SCI_BLOCK_AMP, SCI_GAIN, expect=_stored_scalar),
    COMPLEX: _set_get(SCI_BLOCK_AMP_X, SCI_GAIN, expect=_stored_scalar),
    INT: _set_get(SCI_BLOCK_BIN2INT, SCI_OUTPUT, expect=_stored_scalar),
    BOOL: _set_get(SCI_BLOCK_BIN2INT, SCI_MSB_FLAG, expect=_stored_scalar),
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


# a clock destination's expect(ce) is its answer to the clocks ce (a bool array) as the README gives it


def _counter(host, ce, shape):
    with fresh(host, SCI_BLOCK_COUNTER) as h:
        host.set(h, SCI_PARAM_N, 1)  # 1 on every enabled clock, 0 elsewhere
        return host.gen(h, ce)


_counter.expect = lambda ce: ce.reshape(-1).copy()


def _fir(host, ce, shape):
    with fresh(host, SCI_BLOCK_FIR) as h:
        host.set(h, SCI_TAPS, [1.0])
        return host.proc(h, ce, np.arange(1.0, np.prod(shape) + 1))  # a held sample tells the clock apart


def _fir_expect(ce):
    out, held = [], 0.0  # taps [1.0] echo the sample on an enabled clock; a new block holds 0
    for k, enabled in enumerate(ce.reshape(-1).tolist(), 1):
        held = float(k) if enabled else held
        out.append(held)
    return np.array(out, np.float64)


_fir.expect = _fir_expect


def _circbuff_clocks(host, ce, shape):
    n = shape[0]
    with fresh(host, SCI_BLOCK_CIRCBUFF) as h:
        host.set(h, SCI_SIZE, max(2 * n, 1))
        host.set(h, SCI_VEC, np.arange(100.0, 100.0 + n))  # no read finds the buffer empty
        out = host.proc(h, ce, np.arange(1.0, n + 1))
        return out, host.get(h, SCI_PEEK_VEC)  # the reads, then the writes that stayed


def _circbuff_clocks_expect(ce):
    stored, held, out = [100.0 + k for k in range(ce.shape[0])], 0.0, []
    for k, (write, read) in enumerate(ce.tolist(), 1):
        if write:  # the write comes first, and a capacity of 2n drops nothing
            stored.append(float(k))
        if read:
            held = stored.pop(0)
        out.append(held)
    return np.array(out, np.float64), np.array(stored, np.float64)


_circbuff_clocks.expect = _circbuff_clocks_expect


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
    """The same elements as a fresh C-ordered array of the record's own type, shaped as the record."""
    arr = np.array(case.plain.tolist(), FAMILY_DTYPE[fam]).reshape(case.plain.shape)
    if cls == SCALAR:
        return arr.reshape(1)
    if cls == VECTOR:
        return arr.reshape(-1)
    return arr.reshape(1, 1) if arr.ndim == 0 else arr


def _event(text):
    if currently_in_test_context():  # the fixed cases run outside Hypothesis
        event(text)


def _size_event(case):
    n = case.plain.size
    _event("size %s" % ("0" if n == 0 else "1 to 16" if n <= 16 else "17 to 64" if n <= 64
                        else "65 to 4096" if n <= 4096 else "over 4096"))


def _named_places(text, shape):
    """The element indices a message names ("at index 2", "at index (1, 0)")."""
    singles = {int(k) for k in re.findall(r"\bindex\W{0,3}(\d+)(?!\d|\W{1,3}\d)", text)}
    if len(shape) == 1:
        return {(k,) for k in singles}
    pairs = {(int(r), int(c)) for r, c in re.findall(r"\bindex\W{0,3}(\d+)\W{1,3}(\d+)", text)}
    if 1 in shape:  # a matrix of one row or column may be named as the vector it is
        pairs |= {tuple(int(j) for j in np.unravel_index(k, shape)) for k in singles if k < np.prod(shape)}
    return pairs


def refused_as_expected(what, e, expected, name, plain=None):
    text = str(e)
    shown = text if len(text) <= 2 * MESSAGE_BOUND else "%s... (%d characters)" % (text[:MESSAGE_BOUND], len(text))
    assert type(e) in expected.must | expected.may, "%s raised %s: %s; expected %r" % (
        what, type(e).__name__, shown, expected)
    assert re.search(r"\b%s\b" % name, text), "%s: the message does not name %s: %s" % (what, name, shown)
    assert len(text) < MESSAGE_BOUND, "%s: a message of %d characters: %s" % (what, len(text), shown)
    if plain is not None and plain.ndim in (1, 2):
        # a refused element is named by its index, in C order of numpy's reading of the value
        deciding = expected.places.get(type(e), set())
        named = _named_places(text, plain.shape)
        if named or deciding and type(e) not in expected.unplaced:
            some = ", ".join(map(str, sorted(deciding)[:6])) + (", ..." if len(deciding) > 6 else "")
            assert named & deciding, "%s: names %s; expected one of the elements refused with %s (%s): %s" % (
                what, sorted(named) or "no element", type(e).__name__, some, shown)


def holds_promise(rig, case, code, dest, name, expected):
    what = "%s=%r, code=%r" % (name, case, code)
    _size_event(case)
    try:
        got = rig.call(what, dest, case.value, code, case.plain.shape)
    except (TypeError, ValueError) as e:
        _event("refused")
        return refused_as_expected(what, e, expected, name, case.plain)
    _event("answered")
    assert not expected, "%s was accepted; expected %r" % (what, expected)
    ref = reference(case, *record_of(case, code))
    want = dest.expect(ref, case.plain.shape)
    assert bits(got) == bits(want), "%s: answered %r; the README's answer to the elements %r is %r" % (
        what, got, ref, want)


def clock_holds_promise(rig, case, one_column):
    shape = case.plain.shape  # numpy reads [[], []] as 2 x 0, whatever it was made from
    # n x 2 goes to a two-column block; a vector, 1 x n and n x 1 to a one-column one
    dest = _circbuff_clocks if len(shape) == 2 and shape[1] == 2 and shape[0] != 1 else one_column
    what = "ce=%r" % case
    _size_event(case)
    expected = clock_refusals(case)
    if not expected and len(shape) == 2 and 0 in shape and shape != (0, 2):
        _event("no block reads it")  # blocks refuse an empty matrix as a one-column clock enable
        return
    try:
        got = rig.call(what + " to " + dest.__name__, dest, case.value, shape)
    except (TypeError, ValueError) as e:
        _event("refused")
        return refused_as_expected(what, e, expected, "ce", case.plain)
    _event("answered")
    assert not expected, "%s was accepted; expected %r" % (what, expected)
    ref = np.array(case.plain.tolist(), bool).reshape(shape or (1,))  # a lone clock as the vector of it
    want = dest.expect(ref)
    assert bits(got) == bits(want), "%s to %s: answered %r; the README's answer to the clocks %r is %r" % (
        what, dest.__name__, got, ref, want)


# ---- the properties: generated values


@st.composite
def x_cases(draw):
    case = draw(cases(VALUE_SHAPES, edges=EDGE_SHAPES))
    options = [c for c in [None] + CODES if record_of(case, c)[1] != SCALAR and x_destination(case, c) is not None]
    if None in options and draw(st.booleans()):
        return case, None
    return case, draw(st.sampled_from(options)) if options else None


@st.composite
def param_cases(draw):
    case = draw(cases(VALUE_SHAPES, edges=EDGE_SHAPES))
    options = [c for c in [None] + CODES
               if (c is None or record_of(case, c)[1] != MATRIX) and param_destination(case, c) is not None]
    if None in options and draw(st.booleans()):
        return case, None
    return case, draw(st.sampled_from(options)) if options else None


# fixed cases for edges that draws seldom reach, and for each fault the module has had
_INEXACT = 2**53 + 1
_BITS = np.array([[1, 0], [1, 1], [0, 0], [0, 1]], bool)  # read in any order but by rows, they differ
_BYTES = np.array([2, 0, 255, 1, 0, 128, 1, 1], np.uint8)  # numpy reads each non-zero byte as True
_REALS = np.array([[1.0, -2.5], [3.0, 0.25], [-4.0, 5.0]])
_ROW = np.array([1.0, -2.5, 3.0])


def edge(form, dt, shape, planted=(), zero_one=False, raw=False, i=0):
    """A case of valid elements of dt (0 and 1 where zero_one; bool bytes where raw) but for
    the (flat index, element) pairs planted, in form (i as for a drawn case)."""
    base, data = edge_array(np.dtype(dt), shape, 0, planted, zero_one, raw)
    made = "edge_array(np.dtype(%r), %r, planted=%r%s%s)" % (
        np.dtype(dt).str, shape, list(planted), ", zero_one=True" if zero_one else "", ", raw=True" if raw else "")
    return Case(base, form, i, data, made)


def _hole(data, mask, cls=0, plan=0):
    return masked_index(data, mask, cls, plan)  # plan 0, 1, 2, 3: masked first, in the middle, last, anywhere


_F, _T = "np.asfortranarray(A)", "np.ascontiguousarray(A.T).T"
_REV, _TWICE = "A at [::-2] of zeros twice its size", "A at [::2] of zeros twice its size"
_AS_255 = "A with each True as byte 255"


@settings(RUN, max_examples=600)
@given(case_code=x_cases())
@example(case_code=(Case(np.array(_INEXACT, np.uint64), "array", 0), VAR_DOUBLE + VECTOR))
@example(case_code=(Case(np.array(_INEXACT, np.int64), "array", 0), VAR_COMPLEX + MATRIX))
@example(case_code=(Case(np.array([_INEXACT, 1]), "mixed", 1), None))
@example(case_code=(Case(_BITS, "fortran", 0), None))
@example(case_code=(Case(_BYTES.view(bool).reshape(4, 2), "array", 0, _BYTES), None))
@example(case_code=(Case(_REALS, "liar", 0), None))
@example(case_code=(Case(_REALS.astype(">f8"), "array", 0), None))
@example(case_code=(Case(_ROW.astype(">f8"), "array", 0), None))
@example(case_code=(Case(_REALS, "flipped", 0), None))
@example(case_code=(Case(_ROW, "flipped", 0), None))
@example(case_code=(Case(np.array([5, -3, 2**31 - 1], np.int64), "lying_numpy", 0), None))
@example(case_code=(Case(_REALS, "changing_interface", 0), None))
@example(case_code=(Case(_REALS, "changing_struct", 0), None))
@example(case_code=(Case(_REALS, "changing_array", 0), None))
@example(case_code=(Case(_REALS, "array_and_interface", 0), None))
@example(case_code=(Case(_REALS, "lazy", 0), None))
@example(case_code=(Case(_ROW, "huge_int", 2), None))
@example(case_code=(Case(np.array([1, 2, 3]), "huge_int", 1), VAR_INT + VECTOR))
@example(case_code=(Case(_ROW, "mixed", 2), VAR_DOUBLE + VECTOR))  # a complex element at index 2
# sizes past the module's size branches, a refused element first, in the middle or last
@example(case_code=(edge("array", np.int64, (4097,), [(4096, 2**31)]), VAR_INT + VECTOR))
@example(case_code=(edge("stepped", np.int64, (4097,), [(0, -(2**31) - 1)]), VAR_INT + VECTOR))
@example(case_code=(edge("fortran", np.float64, (2049, 2), [(2049, 0.5)], zero_one=True), VAR_INT + MATRIX))
@example(case_code=(edge("mixed", np.float64, (1, 4097), i=4096), VAR_DOUBLE + VECTOR))  # complex, last
@example(case_code=(edge("array", np.bool_, (9, 2), [(17, 2)], raw=True), None))
@example(case_code=(edge("transposed", np.bool_, (2049, 2), [(4097, 255)], raw=True), None))
@example(case_code=(edge("array", np.float64, (2049, 2)), None))
# masked arrays: data and mask each in its own layout
@example(case_code=(edge("masked_hole", np.float64, (4097,), i=_hole("A", "A", plan=2)), None))
@example(case_code=(Case(_REALS, "masked_hole", _hole(_F, _F, plan=1)), None))
@example(case_code=(Case(_REALS, "masked_hole", _hole("A[::-1].copy()[::-1]", _REV, cls=2)), None))
@example(case_code=(Case(_REALS.astype(complex), "masked", _hole("A", _F)), VAR_DOUBLE + MATRIX))
def test_x_is_read_as_numpy_holds_it(rig, case_code):
    case, code = case_code
    dest = x_destination(case, code)
    if dest is None:  # no block reads this record for sure
        _event("no block reads it")
        return
    holds_promise(rig, case, code, dest, "x", refusals(case, code))


@settings(RUN, max_examples=500)
@given(case_code=param_cases())
@example(case_code=(Case(np.array(_INEXACT, np.uint64), "array", 0), VAR_DOUBLE))
@example(case_code=(Case(np.array(2**31, np.uint32), "array", 0), None))
@example(case_code=(Case(np.nextafter(np.longdouble(1), np.longdouble(2)).reshape(()), "array", 0), None))
@example(case_code=(Case(np.array(2.0, np.float32), "array", 0), VAR_INT))
@example(case_code=(Case(np.array(5, np.int64), "lying_numpy", 0), None))
@example(case_code=(Case(np.array(0.5, np.float32), "lying_numpy", 0), None))
@example(case_code=(Case(np.array(1 - 2j, np.complex64), "lying_numpy", 0), None))
@example(case_code=(Case(np.array([0, 1, 1], np.uint16), "lying_numpy", 0), VAR_BOOL + VECTOR))
@example(case_code=(Case(_BYTES.view(bool), "array", 0, _BYTES), None))
@example(case_code=(Case(np.array([1, -2, 3], ">i4"), "array", 0), None))
@example(case_code=(Case(_ROW, "liar", 0), None))
@example(case_code=(Case(_ROW, "flipped", 0), None))
@example(case_code=(Case(_ROW, "changing_interface", 0), None))
@example(case_code=(Case(_ROW, "array_and_interface", 0), None))
@example(case_code=(Case(np.array(5), "huge_int", 0), None))
@example(case_code=(Case(_ROW, "mixed", 2), VAR_DOUBLE + VECTOR))
@example(case_code=(edge("array", np.bool_, (65,), [(64, 2)], raw=True), VAR_BOOL + VECTOR))
@example(case_code=(edge("readonly", np.bool_, (4097,), [(4096, 128)], raw=True), None))
@example(case_code=(edge("array", np.uint64, (17,), [(16, 2**53 + 1)]), VAR_DOUBLE + VECTOR))
@example(case_code=(edge("lazy", np.float64, (4097,)), None))
@example(case_code=(Case(_ROW, "masked_hole", _hole(_TWICE, "A with each True as byte 2", cls=1, plan=1)), None))
def test_parameter_is_read_as_numpy_holds_it(rig, case_code):
    case, code = case_code
    dest = param_destination(case, code)
    if dest is None:
        _event("no block reads it")
        return
    holds_promise(rig, case, code, dest, "value", refusals(case, code))


@settings(RUN, max_examples=400)
@given(case=cases(CLOCK_SHAPES, elements=clock_elements, edges=EDGE_SHAPES, zero_one=True),
       one_column=st.sampled_from([_counter, _fir]))
@example(case=Case(_BITS, "fortran", 0), one_column=_counter)
@example(case=Case(_BITS, "transposed", 0), one_column=_counter)
@example(case=Case(_BITS, "flipped", 0), one_column=_counter)
@example(case=Case(_BYTES.view(bool).reshape(4, 2), "array", 0, _BYTES), one_column=_counter)
@example(case=Case(_BYTES.view(bool), "array", 0, _BYTES), one_column=_fir)
@example(case=Case(np.zeros((2**31, 0), bool), "array", 0), one_column=_counter)
@example(case=Case(np.zeros((0, 2**31), bool), "array", 0), one_column=_counter)
@example(case=Case(_BITS, "liar", 0), one_column=_counter)
@example(case=Case(_BITS.astype(">i2"), "array", 0), one_column=_counter)
@example(case=Case(_BITS.astype(np.int64), "lying_numpy", 0), one_column=_counter)
@example(case=Case(np.array([0.0, 1.0, 1.0], np.float32), "lying_numpy", 0), one_column=_fir)
@example(case=Case(_BITS, "changing_interface", 0), one_column=_counter)
@example(case=Case(_BITS, "array_and_interface", 0), one_column=_counter)
@example(case=Case(np.array([1.0, 0.0, 1.0]), "mixed", 2), one_column=_fir)  # a complex element at index 2
@example(case=Case(np.array([1, 0, 1]), "huge_int", 1), one_column=_fir)
# bool bytes other than 0 or 1 on both sides of 16 and 4096 elements; others than 0 or 1 past 64
@example(case=edge("array", np.bool_, (16,), [(15, 2)], raw=True), one_column=_fir)
@example(case=edge("array", np.bool_, (17,), [(16, 2)], raw=True), one_column=_fir)
@example(case=edge("fortran", np.bool_, (2048, 2), [(4095, 127)], raw=True), one_column=_counter)
@example(case=edge("array", np.bool_, (1, 4097), [(4096, 255)], raw=True), one_column=_counter)
@example(case=edge("reversed", np.bool_, (2049, 2), [(4097, 2)], raw=True), one_column=_counter)
@example(case=edge("array", np.int16, (65,), [(64, 2)], zero_one=True), one_column=_fir)
@example(case=edge("transposed", np.float32, (33, 2), [(33, 0.5)], zero_one=True), one_column=_counter)
@example(case=edge("huge_int", np.int64, (65,), zero_one=True, i=64), one_column=_counter)
@example(case=edge("masked_hole", np.bool_, (4097,), zero_one=True, i=_hole("A", _AS_255, plan=2)), one_column=_fir)
@example(case=Case(_BITS, "masked_hole", _hole(_T, _REV, cls=1, plan=3)), one_column=_counter)
def test_clock_enable_is_read_as_numpy_holds_it(rig, case, one_column):
    clock_holds_promise(rig, case, one_column)


# ---- every layout in every class of shapes and family of dtypes, as fixed cases


def _code_for(case, destination, admissible):
    """The code a fixed case goes with: none where a block reads it so, else one of its own
    family first; one it is answered with, if there is one."""
    own = record_of(case, None)[0]
    candidates = [None] + sorted(CODES, key=lambda c: (record_of(case, c)[0] != own, c))
    usable = [c for c in candidates if admissible(record_of(case, c)[1], c) and destination(case, c) is not None]
    answered = [c for c in usable if not refusals(case, c)]
    return (answered or usable or [None])[0]


def _bits_where_int_matrix(shape, dt):
    return len(shape) == 2  # an integer matrix goes to bin2int, which reads bits


def _always(shape, dt):
    return True


# a parameter is a scalar or a vector (an integer one of three elements): matrices are refused
PARAM_SHAPES = dict(VALUE_SHAPES, vector=[(3,)], matrix=[(1, 3), (3, 1)])
EVERY_DTYPE = {d.str: [d] for t in NUMERIC for d in {np.dtype(t).newbyteorder(o) for o in "<>"}}


@pytest.mark.parametrize("form", sorted(FORMS))
def test_every_layout_in_every_shape_and_family_as_x(rig, form):
    for case in layout_table(form, VALUE_SHAPES, FAMILIES, _bits_where_int_matrix):
        code = _code_for(case, x_destination, lambda cls, c: cls != SCALAR)
        dest = x_destination(case, code)
        if dest is not None:
            holds_promise(rig, case, code, dest, "x", refusals(case, code))


@pytest.mark.parametrize("form", sorted(FORMS))
def test_every_layout_in_every_shape_and_family_as_parameter(rig, form):
    for case in layout_table(form, PARAM_SHAPES, FAMILIES):
        code = _code_for(case, param_destination, lambda cls, c: c is None or cls != MATRIX)
        dest = param_destination(case, code)
        if dest is not None:
            holds_promise(rig, case, code, dest, "value", refusals(case, code))


@pytest.mark.parametrize("form", sorted(FORMS))
def test_every_layout_in_every_shape_and_family_as_clock_enable(rig, form):
    # and an n x 2 clock enable (n >= 2) of every dtype in both byte orders
    table = itertools.chain(layout_table(form, CLOCK_SHAPES, FAMILIES, _always),
                            layout_table(form, {"n x 2": CLOCK_SHAPES["n x 2"]}, EVERY_DTYPE, _always))
    for k, case in enumerate(table):
        clock_holds_promise(rig, case, (_counter, _fir)[k % 2])


# ---- fixed cases for what no block's answer shows


SENDS = {  # argument: send(host, fir, value)
    "x": lambda host, h, v: host.proc(h, [1], v),
    "value": lambda host, h, v: host.set(h, SCI_TAPS, v),
    "ce": lambda host, h, v: host.proc(h, v, [1.0]),
}


def refused(rig, name, value, expected, what):
    """Sends value as argument name to a fresh FIR, and checks that it is refused as expected."""
    with fresh(rig.host, SCI_BLOCK_FIR) as h:
        try:
            rig.call("%s=%s" % (name, what), SENDS[name], h, value)
        except (TypeError, ValueError) as e:
            return refused_as_expected("%s=%s" % (name, what), e, expected, name)
    pytest.fail("%s=%s was accepted; expected %r" % (name, what, expected))


# values of more elements, rows or columns than a record holds (items(n) gives a lazy row of n
# items that counts the items made, rows(n, row) a lazy value of n rows): each is refused at the
# row whose count passes 2**31 - 1, before any row is walked and before a later row is made
TOO_LONG = [
    ("a short first row, then long ones", lambda items, rows: [[0.0]] + [items(2**30)] * 3),
    ("2**24 rows of range(2**30), made on demand", lambda items, rows: rows(2**24, lambda i: range(2**30))),
    ("2**24 rows of 2**30, made on demand", lambda items, rows: rows(2**24, lambda i: items(2**30))),
    # 2**32 elements: 0 if counted in 32 bits
    ("4 rows of 2**30, made on demand", lambda items, rows: rows(4, lambda i: items(2**30))),
    ("a 2**24 x 2**12 array", lambda items, rows: np.broadcast_to(np.zeros((1, 1)), (2**24, 2**12))),
    ("a (2**24 + 1) x 2**12 array", lambda items, rows: np.broadcast_to(np.zeros((1, 1)), (2**24 + 1, 2**12))),
    ("[a 2**16 x 2**16 array]", lambda items, rows: [np.broadcast_to(np.zeros(1), (2**16, 2**16))]),
]


@pytest.mark.parametrize("what,make", TOO_LONG, ids=[t[0] for t in TOO_LONG])
def test_a_value_is_refused_at_the_row_that_passes_what_a_record_holds(rig, what, make):
    for name in SENDS:
        made_items, made_rows = Tally(budget=64), Tally(budget=64)
        value = make(lambda n: Lazy(n, float, made_items), lambda n, row: Lazy(n, row, made_rows))
        refused(rig, name, value, Expected({ValueError}), what)
        assert made_items.made == 0, "%s=%s: %d items made before the refusal" % (name, what, made_items.made)
        assert made_rows.made <= 3, "%s=%s: %d rows made before the refusal" % (name, what, made_rows.made)


def _set_layout(value, layout):
    if isinstance(layout, tuple):
        value.shape = layout
    else:
        value.dtype = layout  # the same memory read as other elements


class _Changing:
    """A trace that counts the lines the host module runs, and changes value's layout in place
    (its memory stays) to layout just before line `at`, as another thread could at any moment."""

    def __init__(self, value=None, layout=None, at=-1):
        self.value, self.layout, self.at, self.lines = value, layout, at, 0

    def __call__(self, frame, event_, arg):
        if frame.f_globals.get("__name__") != Host.__module__:
            return None
        if event_ == "line":
            if self.lines == self.at:
                _set_layout(self.value, self.layout)
            self.lines += 1
        return self

    @contextlib.contextmanager
    def tracing(self):
        previous = sys.gettrace()
        sys.settrace(self)
        try:
            yield self
        finally:
            sys.settrace(previous)


# (argument, its value, the layouts it flips between, send(host, value, code, shape))
FLIPS = [
    # 2 reals or 4: one's code with the other's size would read past the array or half of it
    ("value", lambda: np.array([1.0, -2.5]), [np.float32, np.float64],
     _set_get(SCI_BLOCK_CIRCBUFF, SCI_VEC, ((SCI_SIZE, 4),))),
    # a vector, or a 2 x 2 matrix that a vector code refuses: never the matrix's record as a vector
    ("x", lambda: np.array([1.0, -2.5, 3.0, 0.25]), [(2, 2), (4,)],
     lambda host, x, code, shape: _circbuff(SCI_BLOCK_CIRCBUFF)(host, x, VAR_DOUBLE + VECTOR, (4,))),
]


def _outcome(rig, what, name, send, value):
    try:
        return bits(rig.call(what, send, value, None, ()))
    except (TypeError, ValueError) as e:
        refused_as_expected(what, e, Expected(may={TypeError, ValueError}), name)
        return "refused"


@pytest.mark.parametrize("name,make,layouts,send", FLIPS, ids=[f[0] for f in FLIPS])
def test_a_layout_changing_during_the_call_is_read_once(rig, name, make, layouts, send):
    outcomes = set()
    for layout in layouts:
        value = make()
        _set_layout(value, layout)
        outcomes.add(_outcome(rig, "the reference", name, send, value.copy()))
    for first, then in itertools.permutations(layouts, 2):
        value = make()
        _set_layout(value, first)
        with _Changing().tracing() as count:
            _outcome(rig, "%s in layout %s" % (name, first), name, send, value)
        # the layout changes once, before each line in turn: a module that reads it twice
        # reads each layout once, somewhere
        for at in range(count.lines):
            value = make()
            _set_layout(value, first)
            with _Changing(value, then, at).tracing():
                got = _outcome(rig, "%s changed before line %d" % (name, at), name, send, value)
            assert got in outcomes, "%s: %s changed to %s before the module's line %d: %r; expected one of %r" % (
                name, first, then, at, got, outcomes)


INTEGER_SCALARS = [np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32, np.uint64]
INEXACT_SCALARS = [np.float16, np.float32, np.float64, np.longdouble, np.complex64, np.complex128, np.clongdouble]


def _refuses(host, what, expected, name, call):
    try:
        made = call()
    except (TypeError, ValueError) as e:
        return refused_as_expected(what, e, Expected(expected), name)
    if isinstance(made, Block):
        host.destroy(made)
    pytest.fail("%s was accepted; expected %s" % (what, " or ".join(sorted(t.__name__ for t in expected))))


@pytest.mark.parametrize("base", INTEGER_SCALARS, ids=lambda t: t.__name__)
def test_a_numpy_integer_is_the_code_stored_in_it(rig, base):
    host = rig.host
    says_7 = lying_scalar_type(base)  # 7 is qam_mod, and SCI_SYMBOL_SIZE
    h = host.create(says_7(SCI_BLOCK_AMP))
    try:
        assert host.get(h, SCI_TYPE) == SCI_BLOCK_AMP
    finally:
        host.destroy(h)
    with fresh(host, SCI_BLOCK_BIN2INT) as h:
        host.set(h, says_7(SCI_OUTPUT), 5)
        assert host.get(h, SCI_OUTPUT) == 5
        # under an integer code 2.5 is refused; under the real code its methods say, it would go
        says_real = lying_scalar_type(base, says=VAR_DOUBLE)
        _refuses(host, "value=2.5, code=%s(VAR_INT)" % base.__name__, {ValueError}, "value",
                 lambda: host.set(h, SCI_OUTPUT, 2.5, code=says_real(VAR_INT)))
    with fresh(host, SCI_BLOCK_INT2BIN) as h:
        says_real = lying_scalar_type(base, says=VAR_DOUBLE + VECTOR)
        _refuses(host, "x=[2.5], code=%s(VAR_INT + VECTOR)" % base.__name__, {ValueError}, "x",
                 lambda: host.proc(h, [1], [2.5], code=says_real(VAR_INT + VECTOR)))
    info = np.iinfo(base)
    for n in (n for n in (int(info.min), int(info.max)) if not I32[0] <= n <= I32[1]):
        _refuses(host, "block_type=%s(%d)" % (base.__name__, n), {ValueError}, "block_type",
                 lambda: host.create(says_7(n)))


@pytest.mark.parametrize("base", INEXACT_SCALARS + [np.bool_], ids=lambda t: t.__name__)
def test_a_numpy_scalar_of_no_integer_is_no_code(rig, base):
    host = rig.host
    # np.bool_ cannot be subclassed; a bool is no code, whatever it holds
    says_7 = np.bool_ if base is np.bool_ else lying_scalar_type(base)
    says_int = np.bool_ if base is np.bool_ else lying_scalar_type(base, says=VAR_INT)
    _refuses(host, "block_type=%s(1)" % base.__name__, {TypeError}, "block_type", lambda: host.create(says_7(1)))
    with fresh(host, SCI_BLOCK_BIN2INT) as h:
        _refuses(host, "param=%s(1)" % base.__name__, {TypeError}, "param", lambda: host.set(h, says_7(1), 5))
        _refuses(host, "code=%s(1)" % base.__name__, {TypeError}, "code",
                 lambda: host.set(h, SCI_OUTPUT, 5, code=says_int(1)))


# values whose every refusal must be told in a few hundred characters: (what, make, exception types)
BIG = [
    ("2**27 bytes", lambda: b"\1" * 2**27, {TypeError}),
    ("a str of 2**20 characters", lambda: "1" * 2**20, {TypeError}),
    ("an int of 1001 digits", lambda: 10**1000, {ValueError}),  # Python would print it: a message must not
    ("an int of 4401 digits", lambda: HUGE_INT, {ValueError}),
    ("minus an int of 4401 digits", lambda: -HUGE_INT, {ValueError}),
    ("10**5 floats, then None", lambda: [0.5] * 10**5 + [None], {TypeError}),
    ("10**5 ints, then one of 4401 digits", lambda: [1] * 10**5 + [HUGE_INT], {ValueError}),
    ("10**4 rows, the last with an int of 4401 digits", lambda: [[1, 0]] * 10**4 + [[0, HUGE_INT]], {ValueError}),
    ("10**5 strs", lambda: ["ab"] * 10**5, {TypeError}),
]
CODE_ARGUMENTS = [  # (argument, call(host, fir, code))
    ("block_type", lambda host, h, n: host.create(n)),
    ("param", lambda host, h, n: host.set(h, n, [1.0])),
    ("param", lambda host, h, n: host.get(h, n)),
    ("command", lambda host, h, n: host.exec(h, n)),
    ("code", lambda host, h, n: host.set(h, SCI_TAPS, [1.0], code=n)),
    ("code", lambda host, h, n: host.proc(h, [1], [1.0], code=n)),
]


@pytest.mark.parametrize("what,make,expected", BIG, ids=[b[0] for b in BIG])
def test_a_refusal_is_told_briefly_whatever_the_size_of_the_value(rig, what, make, expected):
    value = make()
    lone_number = isinstance(value, int)
    for name in SENDS:
        # a lone number as a clock enable may be refused for being no sequence
        refused(rig, name, value, Expected(expected, {TypeError} if name == "ce" and lone_number else ()), what)
    if not isinstance(value, list):
        with fresh(rig.host, SCI_BLOCK_FIR) as h:
            for name, call in CODE_ARGUMENTS:
                _refuses(rig.host, "%s=%s" % (name, what), expected, name, lambda: call(rig.host, h, value))


# ---- a code that holds no integer, whatever its shape or size

# (argument, the code the FIR takes there, call(host, fir, code)): every code drawn holds that
# number where it holds one, so that one let through reaches a block that takes it
CODE_CALLS = [
    ("block_type", SCI_BLOCK_FIR, lambda host, h, c: host.create(c)),
    ("param", SCI_TAPS, lambda host, h, c: host.set(h, c, [1.0])),
    ("param", SCI_TAPS, lambda host, h, c: host.get(h, c)),
    ("command", SCI_RESET, lambda host, h, c: host.exec(h, c)),
    ("code", VAR_DOUBLE + VECTOR, lambda host, h, c: host.set(h, SCI_TAPS, [1.0], code=c)),
    ("code", VAR_DOUBLE + VECTOR, lambda host, h, c: host.proc(h, [1], [1.0], code=c)),
]
# of one dimension or more, and of more elements, rows or columns than a record holds
CODE_SHAPES = [(0,), (1,), (2,), (0, 0), (1, 1), (2, 3), (1, 1, 1), (2, 0, 3),
               (2**31,), (2**16, 2**16), (2**31, 0), (3, 2**31), (2**32 + 1,)]
INTEGER_DTYPES = [np.int8, np.int32, np.int64, np.uint64, np.dtype(">i4")]


def _held(n, shape, dt):
    return np.broadcast_to(np.array(n, dt), shape)  # no memory of its size


# (what, make(n, shape, dtype)): integers in arrays, sequences and buffers, and numbers of no integer type
NO_INTEGER = [
    ("an integer array", _held),
    ("a masked integer array", lambda n, shape, dt: np.ma.MaskedArray(_held(n, shape, dt))),
    ("an integer array, all masked", lambda n, shape, dt: np.ma.MaskedArray(
        _held(n, shape, dt), mask=np.broadcast_to(True, shape))),
    ("a 0-d masked integer, masked", lambda n, shape, dt: np.ma.MaskedArray(np.array(n, dt), mask=True)),
    ("nested lists", lambda n, shape, dt: np.full(shape, n).tolist() if max(shape) < 4 else [[[n]]]),
    ("an np.matrix", lambda n, shape, dt: np.asmatrix(np.array(n, dt))),
    ("a ctypes array", lambda n, shape, dt: (ctypes.c_int * 1)(n)),
    ("a range", lambda n, shape, dt: range(n, n + 1)),
    ("a float array", lambda n, shape, dt: _held(float(n), shape, np.float64)),
    ("a 0-d float array", lambda n, shape, dt: np.array(float(n))),
    ("a numpy float", lambda n, shape, dt: np.float64(n)),
    ("a float", lambda n, shape, dt: float(n)),
    ("a complex", lambda n, shape, dt: complex(n)),
    ("a Fraction", lambda n, shape, dt: fractions.Fraction(n)),
    ("a Decimal", lambda n, shape, dt: decimal.Decimal(n)),
    ("a str", lambda n, shape, dt: str(n)),
]


@settings(RUN, max_examples=120)
@given(call=st.sampled_from(CODE_CALLS), make=st.sampled_from(NO_INTEGER), shape=st.sampled_from(CODE_SHAPES),
       dt=st.sampled_from(INTEGER_DTYPES))
def test_a_code_that_is_no_integer_is_a_type_error_whatever_its_shape_or_size(rig, call, make, shape, dt):
    (name, n, send), (what, made) = call, make
    code = made(n, shape, dt)
    with fresh(rig.host, SCI_BLOCK_FIR) as h:
        rig.host.set(h, SCI_TAPS, [1.0])
        _refuses(rig.host, "%s=%s of shape %s, dtype %s holding %d" % (name, what, shape, np.dtype(dt), n), {TypeError},
                 name, lambda: rig.call("%s=%s" % (name, what), lambda host: send(host, h, code)))


# a Host subclass that tests false, and the same in source for a child process
FALSY = {"__bool__": lambda self: False, "__len__": lambda self: 0}
FALSY_SOURCE = {"__bool__": "def __bool__(self):\n        return False",
                "__len__": "def __len__(self):\n        return 0"}


def _allocate_into(asked):
    def allocate(y):
        asked.append(y.sci_type)
        fam = max(f for f in FAMILY_DTYPE if f <= y.sci_type)
        return np.zeros(y.rows * y.cols, np.uint8 if fam == BOOL else FAMILY_DTYPE[fam])

    return allocate


@pytest.mark.parametrize("method", sorted(FALSY))
def test_a_host_that_tests_false_gets_its_own_results(capi, method):
    asked = []
    first = type("Falsy", (Host,), {method: FALSY[method]})(capi, allocator=_allocate_into(asked))
    second = Host(capi)  # registered after it
    h = first.create(SCI_BLOCK_AMP)
    try:
        first.set(h, SCI_GAIN, 2.5)
        assert first.get(h, SCI_GAIN) == 2.5 and asked == [VAR_DOUBLE]
    finally:
        first.destroy(h)
    del second


@pytest.mark.parametrize("method", sorted(FALSY))
def test_a_host_that_tests_false_gets_its_own_failures(child, method):
    c = child(
        "import os\n"
        "class Falsy(Host):\n    %s\n" % FALSY_SOURCE[method]
        + "first = Falsy(LIB, handler=lambda text, info, err: os.write(1, b'FIRST ' + text + b'\\n') and 0)\n"
        "second = Host(LIB)\n"
        "h = first.create(SCI_BLOCK_AMP)\n"
        "first.set(h, 999, 1.0)\n"
    )
    assert c.aborted, (c.returncode, c.stdout, c.stderr)
    assert "FIRST " in c.stdout and "HANDLER text=" not in c.stdout, c.stdout


def _forged(cls, h):
    """A cls made without create, holding every slot and attribute of the live handle h."""
    forged = object.__new__(cls)
    for klass in type(h).__mro__:
        slots = klass.__dict__.get("__slots__", ())
        for slot in (slots,) if isinstance(slots, str) else slots:
            with contextlib.suppress(AttributeError, TypeError):
                object.__setattr__(forged, slot, object.__getattribute__(h, slot))
    if hasattr(forged, "__dict__") and hasattr(h, "__dict__"):
        forged.__dict__.update(h.__dict__)
    return forged


def test_a_block_built_by_hand_is_refused_even_as_a_copy_of_a_live_one(rig):
    host = rig.host
    with fresh(host, SCI_BLOCK_AMP) as h:
        host.set(h, SCI_GAIN, 2.0)
        handles = {
            "Block.__new__(Block)": Block.__new__(Block),
            "a copy of the live Block's state": _forged(Block, h),
            "a Block subclass with the live Block's state": _forged(type("Forged", (Block,), {}), h),
        }
        uses = {
            "get": lambda b: host.get(b, SCI_GAIN),
            "set": lambda b: host.set(b, SCI_GAIN, 3.0),
            "proc": lambda b: host.proc(b, [1], [1.0]),
            "destroy": lambda b: host.destroy(b),
        }
        for (what, handle), (use, call) in itertools.product(handles.items(), uses.items()):
            _refuses(host, "%s of %s" % (use, what), {TypeError, ValueError}, "h", lambda: call(handle))
        assert host.get(h, SCI_GAIN) == 2.0


# Objects of types whose metaclass raises or lies stand as the whole argument or among plain
# elements: each is refused, naming the argument and its index.
# (argument, send(host, fir, value)): the value stands as the whole argument or among plain elements
ODD_PLACES = [
    ("value", lambda host, h, v: host.set(h, SCI_TAPS, v)),
    ("x", lambda host, h, v: host.proc(h, [1] * (len(v) if isinstance(v, list) else 1), v)),
    ("ce", lambda host, h, v: host.proc(h, v, [1.0] * (len(v) if isinstance(v, list) else 1))),
]


@settings(RUN, max_examples=150)
@given(odd=st.sampled_from(ODD_TYPES), place=st.sampled_from(ODD_PLACES), n=st.sampled_from([0, 1, 2, 17, 65]),
       at=st.integers(0, 64), rows=st.booleans(), code=st.booleans())
def test_an_object_whose_type_lies_or_raises_is_no_number_wherever_it_stands(rig, odd, place, n, at, rows, code):
    name, send = place
    plain = 1 if name == "ce" else 0.5
    if n == 0:
        value, index = odd(), None
    elif rows:  # an n x 2 matrix, as rows
        value = [[plain, plain] for _ in range(n)]
        index = (at % n, at % 2)
        value[index[0]][index[1]] = odd()
    else:
        value = [plain] * n
        index = at % n
        value[index] = odd()
    with fresh(rig.host, SCI_BLOCK_FIR) as h:
        rig.host.set(h, SCI_TAPS, [1.0])
        what = "%s=%s at %s" % (name, type(odd).__name__, index)
        if code:
            name, value = "command", odd()  # as a code: no integer
            send, index = (lambda host, h, v: host.exec(h, v)), None
        try:
            rig.call(what, lambda host: send(host, h, value))
        except TypeError as e:
            text = str(e)
            assert text.startswith(name + ":"), "%s: the message does not name %s: %s" % (what, name, text)
            if index is not None:
                assert "at index %s" % (index,) in text, "%s: not named at index %s: %s" % (what, index, text)
        else:
            pytest.fail("%s was accepted; expected TypeError" % what)
        assert rig.host.get(h, SCI_TAPS).tolist() == [1.0], "nothing reached the block"
