"""The Python host module: what it refuses before a call, what it sends (exactly what it
checked, read once), handles, several Hosts and threads, the custom allocator, and its names of
the codes."""

import array
import collections.abc
import copy
import ctypes
import mmap
import numbers
import os
import pickle
import re
import sys
import textwrap
import threading
import time
import tracemalloc
import warnings
from fractions import Fraction

import numpy as np
import pytest
import tandrel_host
from host_value_forms import FloatPoser, Unhashable, Unlookable
from tandrel_host import (
    SCI_BLOCK_BINBUFF,
    SCI_BLOCK_CIRCBUFF,
    SCI_BLOCK_COUNTER,
    SCI_BLOCK_FIR,
    SCI_BLOCK_INT2BIN,
    SCI_BLOCK_IQ2AP,
    SCI_OUTPUT,
    SCI_PARAM_N,
    SCI_RESET,
    SCI_SIZE,
    SCI_STATE,
    SCI_SYMBOL_SIZE,
    SCI_TAPS,
    SCI_TYPE,
    SCI_VEC,
    VAR_BMAT,
    VAR_BOOL,
    VAR_BVEC,
    VAR_CMAT,
    VAR_CVEC,
    VAR_DOUBLE,
    VAR_IMAT,
    VAR_INT,
    VAR_IVEC,
    VAR_MAT,
    VAR_VEC,
    Block,
    Host,
    clock,
    c_int,
    clock_record,
    find_library,
    record,
)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NAN, INF = float("nan"), float("inf")


class LibSpy:
    """Stands in for host.lib and notes every export called through it."""

    def __init__(self, lib):
        self._lib = lib
        self.calls = []

    def __getattr__(self, name):
        fn = getattr(self._lib, name)

        def call(*args):
            self.calls.append(name)
            return fn(*args)

        return call


@pytest.fixture
def fir_and_counter(host, need):
    """A FIR with taps, a delay line and a held output, and a counter part-way through its count."""
    need(SCI_BLOCK_FIR, SCI_BLOCK_COUNTER)
    f = host.create(SCI_BLOCK_FIR)
    host.set(f, SCI_TAPS, [1.0, 2.0])
    host.proc(f, [1, 1], [3.0, 4.0])
    c = host.create(SCI_BLOCK_COUNTER)
    host.set(c, SCI_PARAM_N, 7)
    host.gen(c, [1, 1])
    yield f, c
    host.destroy(f)
    host.destroy(c)


def snapshot(host, f, c):
    return (
        host.get(f, SCI_TAPS).tolist(),
        host.get(f, SCI_STATE).tolist(),
        host.get(f, SCI_OUTPUT),
        host.get(c, SCI_PARAM_N),
        host.get(c, SCI_STATE),
    )


class ArrayOf:
    """An object that numpy reads through its __array__ method."""

    def __init__(self, a):
        self.a = a

    def __array__(self, dtype=None):
        return self.a


class Unreadable:
    """An object whose __array__ fails."""

    def __array__(self, dtype=None):
        raise RuntimeError("no data")


class LyingInt(int):
    """An int that reports another number to whoever asks through __index__ or __int__."""

    def __index__(self):
        return 99

    def __int__(self):
        return 98


class LyingFloat(float):
    def __float__(self):
        return 0.25


class ListWithArray(list):
    """A list that numpy reads through its __array__, as it reads any object that has one."""

    def __array__(self, dtype=None):
        return np.array([9.0, 9.0])


class MaskAsProperty(np.ma.MaskedArray):
    """Keeps its mask behind a property, where numpy's masked arrays read it."""

    @property
    def _mask(self):
        return self.__dict__.get("_kept_mask", np.ma.nomask)

    @_mask.setter
    def _mask(self, mask):
        self.__dict__["_kept_mask"] = mask


class ClassRaises(np.ndarray):
    @property
    def __class__(self):
        raise RuntimeError("no class")


class ClaimsMasked(np.ndarray):
    """Says it is a masked array, and holds a _mask, but is a plain subclass to numpy."""

    __class__ = property(lambda self: np.ma.MaskedArray)


class ClaimsFloat:
    __class__ = property(lambda self: float)


class OutOfMemory(list):
    def __iter__(self):
        raise MemoryError


class Changing(list):
    """A list whose first iteration gives other elements than it holds (and than later reads give)."""

    def __init__(self, first, held):
        super().__init__(held)
        self.first = first

    def __iter__(self):
        first, self.first = self.first, None
        return iter(first) if first is not None else list.__iter__(self)


class MisstatedLength(list):
    """A list whose len() is not the number of elements it gives."""

    def __init__(self, items, length):
        super().__init__(items)
        self.length = length

    def __len__(self):
        return self.length


class HasData(np.ndarray):
    """Says through np.ma.getdata's _data that it holds other numbers than its memory does."""

    _data = property(lambda self: np.array([99.0, 99.0]))


class IteratesOtherNumbers(array.array):
    """An array.array whose iteration gives other numbers than its buffer holds, as numpy reads it."""

    def __iter__(self):
        return iter([9.0] * len(self))


class SaysFloat(np.ndarray):
    dtype = property(lambda self: np.dtype(np.float64))


class SaysEmpty(np.ndarray):
    shape = property(lambda self: (0,))
    size = property(lambda self: 0)


class OddText(str):
    def __str__(self):
        raise RuntimeError("a str subclass asked for its text")


class OddTextError(Exception):
    def __str__(self):
        return OddText("no data")


class ArrayRaisesOddText:
    def __array__(self, dtype=None):
        raise OddTextError()


class NameRaises(type):
    __name__ = property(lambda cls: 1 / 0)


Nameless = NameRaises("Nameless", (), {})
LongName = type("L" * 10**6, (), {})


class HoldsItself(numbers.Number):
    """A number whose array is an array of objects holding it, again and again."""

    def __array__(self, dtype=None):
        a = np.empty((), object)
        a[()] = self
        return a



class IndexOnly:
    """Says it is an integer through __index__ alone."""

    def __index__(self):
        return 1


class RegisteredIntegral(IndexOnly):
    pass


numbers.Integral.register(RegisteredIntegral)


DEEP = [1.0] * 6
for _ in range(40):
    DEEP = [DEEP] * 6  # 6**40 numbers, if a message quoted them all


class Mixin:
    pass


class MixinFirst(Mixin, np.float64):
    """numpy reads it as the object it is (its first base is no numpy type): no number."""

    def __repr__(self):
        raise AssertionError("its own __repr__ was asked")


NamedHugely = type("N" * 10**6, (np.ndarray,), {})
ListNamedHugely = type("N" * 10**6, (list,), {})


class DoublesWithAnInterface(ctypes.c_double * 2):
    """A buffer of doubles that also offers other numbers through an array interface: numpy reads the buffer."""

    @property
    def __array_interface__(self):
        return np.array([7.0, 8.0]).__array_interface__


class NeverRead:
    def __len__(self):
        raise AssertionError("the value was read before the handle was refused")

    __iter__ = __getitem__ = __array__ = __len__


class NeverWalked(collections.abc.Sequence):
    """A long row that must not be walked: a value is refused by its rows' lengths first."""

    def __len__(self):
        return 3 * 10**7

    def __getitem__(self, i):
        raise AssertionError("a row was walked before the value was found not rectangular")


# (id, call on host with the FIR f and the counter c, exception, fragment of its message)
REFUSED = [
    # integers that a 32-bit element would wrap
    ("int_2**32+5", lambda h, f, c: h.set(c, SCI_PARAM_N, 2**32 + 5), ValueError,
     "value: 4294967301 is outside the 32-bit integer range"),
    ("int_2**31", lambda h, f, c: h.set(c, SCI_PARAM_N, 2**31), ValueError, "2147483648 is outside"),
    ("int_below_min", lambda h, f, c: h.set(c, SCI_PARAM_N, -(2**31) - 1), ValueError, "-2147483649 is outside"),
    ("uint64_array", lambda h, f, c: h.set(c, SCI_PARAM_N, np.array([3, 2**63], np.uint64)), ValueError,
     "9223372036854775808 at index 1 is outside"),
    # wider than numpy's integers: the edges beside it are in range
    ("int_wider_than_numpy", lambda h, f, c: h.set(c, SCI_PARAM_N, [-(2**31), 2**31 - 1, 2**64 + 3]), ValueError,
     "value: 18446744073709551619 at index 2 is outside"),
    ("forced_int_code_wide_float", lambda h, f, c: h.set(c, SCI_PARAM_N, 2.0**32 + 5, code=VAR_INT), ValueError,
     "4294967301.0 is outside the 32-bit integer range; code 16 (integer scalar) takes whole numbers"),
    ("forced_int_code_wide_int", lambda h, f, c: h.set(c, SCI_PARAM_N, np.int64(2**40), code=VAR_INT), ValueError,
     "1099511627776 is outside"),
    # reals a forced integer code would truncate or turn into -2**31
    ("nan_as_int", lambda h, f, c: h.set(c, SCI_PARAM_N, NAN, code=VAR_INT), ValueError, "nan is not a finite number"),
    ("inf_as_int", lambda h, f, c: h.set(c, SCI_PARAM_N, [1.0, -INF], code=VAR_IVEC), ValueError,
     "-inf at index 1 is not a finite number"),
    ("fraction_as_int", lambda h, f, c: h.set(c, SCI_PARAM_N, [[2.0, 2.5]], code=VAR_IVEC), ValueError,
     "2.5 at index (0, 1) is not a whole number"),
    ("float32_just_past_max", lambda h, f, c: h.set(c, SCI_PARAM_N, np.float32(2**31), code=VAR_INT), ValueError,
     "2147483648.0 is outside"),
    # the imaginary part would be dropped
    ("complex_as_real", lambda h, f, c: h.set(f, SCI_TAPS, [1 + 2j, 1.0], code=VAR_VEC), TypeError,
     "value: complex values cannot go with code 5 (real vector)"),
    ("complex_as_int", lambda h, f, c: h.set(c, SCI_PARAM_N, 3 + 0j, code=VAR_INT), TypeError,
     "cannot go with code 16 (integer scalar)"),
    ("complex_input_as_bool", lambda h, f, c: h.proc(f, [1], [1j], code=VAR_BVEC), TypeError,
     "x: complex values cannot go with code 33"),
    # shapes a record cannot hold
    ("3d_value", lambda h, f, c: h.set(f, SCI_TAPS, np.ones((2, 1, 2))), ValueError,
     "value: a 3-D array of shape (2, 1, 2)"),
    ("3d_input", lambda h, f, c: h.proc(f, [1, 1], np.ones((2, 1, 1))), ValueError, "x: a 3-D array"),
    # a third dimension is refused where it is met, before its elements are read or copied
    ("sequence_3_deep", lambda h, f, c: h.set(f, SCI_TAPS, [[range(2**40)]]), ValueError,
     "value: 3 dimensions or more: a sequence at index (0, 0); expected a scalar, a vector or a matrix"),
    ("array_row_3_deep", lambda h, f, c: h.proc(f, [1], [[np.broadcast_to(0.0, 2**27)]]), ValueError,
     "x: 3 dimensions or more: an array of shape (134217728,) at index (0, 0)"),
    ("matrix_row_3_deep", lambda h, f, c: h.proc(f, [1], [np.ones((1, 1))]), ValueError,
     "x: 3 dimensions or more: an array of shape (1, 1) at index 0"),
    # a mask is read only once the shape it goes with is taken
    ("masked_past_int32", lambda h, f, c: h.set(f, SCI_TAPS, np.ma.array(np.broadcast_to(0.0, 2**31),
                                                                           mask=np.broadcast_to(False, 2**31))),
     ValueError, "value: 2147483648 elements; at most 2147483647"),
    ("masked_under_a_scalar_code", lambda h, f, c: h.set(f, SCI_OUTPUT, np.ma.array(
        np.broadcast_to(0.0, 2**27), mask=np.broadcast_to(False, 2**27)), code=VAR_DOUBLE),
     ValueError, "value: 134217728 elements; code 4 (real scalar) takes exactly one"),
    ("scalar_code_large_array", lambda h, f, c: h.set(f, SCI_OUTPUT, np.broadcast_to(0.0, 2**27), code=VAR_DOUBLE),
     ValueError, "value: 134217728 elements; code 4 (real scalar) takes exactly one"),
    ("rows_past_int32", lambda h, f, c: h.set(f, SCI_TAPS, np.zeros((2**31, 0))), ValueError,
     "2147483648 x 0 elements"),
    ("cols_past_int32", lambda h, f, c: h.proc(f, [], np.zeros((0, 2**31))), ValueError, "x: 0 x 2147483648 elements"),
    # more elements than the library counts (broadcast: no memory behind them)
    ("elements_past_int32", lambda h, f, c: h.set(f, SCI_TAPS, np.broadcast_to(0.0, (2, 2**30))), ValueError,
     "value: 2 x 1073741824 = 2147483648 elements; at most 2147483647"),
    ("vector_past_int32", lambda h, f, c: h.proc(f, [1], np.broadcast_to(0.0, (2**31,))), ValueError,
     "x: 2147483648 elements; at most 2147483647"),
    ("parts_past_int32", lambda h, f, c: h.set(f, SCI_TAPS, [np.broadcast_to(0.0, (2**30,))] * 2), ValueError,
     "value: 2147483648 elements; at most 2147483647"),
    # a sequence's length is known before its elements are walked
    ("range_past_int32", lambda h, f, c: h.set(f, SCI_TAPS, range(2**31)), ValueError,
     "value: 2147483648 elements; at most 2147483647 fit a record"),
    ("range_past_any_index", lambda h, f, c: h.set(f, SCI_TAPS, range(2**64)), ValueError,
     "value: more elements than len() counts; at most 2147483647 fit a record"),
    ("rows_of_ranges_past_int32", lambda h, f, c: h.proc(f, [1], [range(2**30)] * 3), ValueError,
     "x: 2147483648 elements; at most 2147483647 fit a record (counted to index 1)"),
    ("long_rows_after_a_short_one", lambda h, f, c: h.set(f, SCI_TAPS, [[0.0]] + [range(2**30)] * 3), ValueError,
     "value: 2147483649 elements; at most 2147483647 fit a record (counted to index 2)"),
    ("row_past_int32_after_short_ones", lambda h, f, c: h.set(f, SCI_TAPS, [[1.0], range(2**31)]), ValueError,
     "value: 2147483649 elements; at most 2147483647"),
    ("len_below_elements", lambda h, f, c: h.set(f, SCI_TAPS, MisstatedLength([1.0, 2.0, 3.0], 2)), ValueError,
     "value: MisstatedLength gave more elements where its len() is 2; expected a sequence that keeps its length"),
    ("len_above_elements", lambda h, f, c: h.set(f, SCI_TAPS, [[1.0, 2.0], MisstatedLength([1.0], 2)]), ValueError,
     "value: MisstatedLength at index 1 gave 1 elements where its len() is 2"),
    ("ce_past_int32", lambda h, f, c: h.gen(c, np.broadcast_to(True, (2**30, 2))), ValueError,
     "ce: 1073741824 x 2 = 2147483648 elements"),
    # an own-type clock enable is held to the same shape check as any value
    ("ce_rows_past_int32", lambda h, f, c: h.gen(c, np.zeros((2**31, 0), bool)), ValueError,
     "ce: 2147483648 x 0 elements; a record counts rows and columns in 32 bits"),
    # an array subclass is read as the memory numpy holds, not through its own properties
    ("subclass_saying_its_objects_are_floats",
     lambda h, f, c: h.set(f, SCI_TAPS, np.array([None, "2.5"], object).view(SaysFloat)), TypeError,
     "value: expected a number or an array of numbers (bool, int, float or complex), got NoneType None at index 0"),
    ("subclass_saying_it_is_empty", lambda h, f, c: h.set(f, SCI_TAPS, np.zeros((2**31, 0)).view(SaysEmpty)),
     ValueError, "value: 2147483648 x 0 elements"),
    # an integer a double would round
    ("uint64_0d_rounded_as_real", lambda h, f, c: h.set(f, SCI_OUTPUT, np.array(2**53 + 1, np.uint64), code=4),
     ValueError, "value: 9007199254740993 is not exactly representable as a double"),
    ("int_rounded_as_real", lambda h, f, c: h.set(f, SCI_TAPS, [1, 2**53 + 1], code=VAR_VEC), ValueError,
     "9007199254740993 at index 1 is not exactly representable as a double"),
    ("wide_int_rounded_as_real", lambda h, f, c: h.set(f, SCI_TAPS, [1, 2**64 + 1], code=VAR_VEC), ValueError,
     "18446744073709551617 at index 1 is not exactly"),
    ("int_past_any_double", lambda h, f, c: h.set(f, SCI_OUTPUT, 10**400, code=4), ValueError,
     "is not exactly representable as a double; code 4 (real scalar)"),
    ("negative_int_rounded_as_real", lambda h, f, c: h.set(f, SCI_OUTPUT, -(2**53) - 1, code=VAR_VEC), ValueError,
     "-9007199254740993 is not exactly"),
    # elements are looked at as they were given, before numpy would round them
    ("int_rounded_beside_float", lambda h, f, c: h.set(f, SCI_TAPS, [2**53 + 1, 0.5]), ValueError,
     "value: 9007199254740993 at index 0 is not exactly representable as a double"),
    ("int_rounded_beside_complex", lambda h, f, c: h.proc(f, [1, 1], [1j, -(2**53) - 1]), ValueError,
     "x: -9007199254740993 at index 1 is not exactly representable as a double"),
    ("ints_past_int64_and_uint64", lambda h, f, c: h.set(c, SCI_PARAM_N, [2**63 + 1, -1]), ValueError,
     "value: 9223372036854775809 at index 0 is outside the 32-bit integer range"),
    ("uint64_beside_negative", lambda h, f, c: h.set(c, SCI_PARAM_N, [np.uint64(2**63 + 1), -1]), ValueError,
     "value: 9223372036854775809 at index 0 is outside"),
    ("ints_past_int64_and_uint64_as_real", lambda h, f, c: h.set(f, SCI_TAPS, [-1, 2**63 + 1], code=VAR_VEC),
     ValueError, "value: 9223372036854775809 at index 1 is not exactly representable as a double"),
    ("int_array_rounded_beside_float_array", lambda h, f, c: h.proc(f, [1, 1], [np.array([0.5]), [2**53 + 1]]),
     ValueError, "x: 9007199254740993 at index (1, 0) is not exactly representable as a double"),
    ("longdouble_rounded", lambda h, f, c: h.set(f, SCI_OUTPUT, np.longdouble(1) + np.longdouble(2) ** -60),
     ValueError, "value: 1.0000000000000000009 is not exactly representable as a double"),
    ("longdouble_past_double", lambda h, f, c: h.set(f, SCI_TAPS, np.array([1, "1e4000"], np.longdouble)),
     ValueError, "value: 1e+4000 at index 1 is not exactly representable as a double"),
    ("clongdouble_rounded", lambda h, f, c: h.proc(f, [1], np.array([1 + 1j], np.clongdouble) + np.longdouble(2) ** -60),
     ValueError, "x: (1.0000000000000000009+1j) at index 0 is not exactly representable as a double"),
    ("clongdouble_in_list", lambda h, f, c: h.proc(f, [1, 1], [1j, np.clongdouble(np.longdouble("1e4000") * 1j)]),
     ValueError, "x: 1e+4000j at index 1 is not exactly representable as a double"),
    # a mask hides data that would otherwise be sent
    ("masked_value", lambda h, f, c: h.set(f, SCI_TAPS, np.ma.array([1.0, 2.0], mask=[0, 1])), ValueError,
     "value: the element at index 1 is masked; expected no masked element"),
    ("masked_constant_in_list", lambda h, f, c: h.set(f, SCI_TAPS, [1.0, np.ma.masked]), ValueError,
     "value: the element at index 1 is masked"),
    ("masked_behind_array_method", lambda h, f, c: h.set(f, SCI_TAPS, ArrayOf(np.ma.array([1.0, 2.0], mask=[1, 0]))),
     ValueError, "value: the element at index 0 is masked"),
    ("mask_behind_a_property", lambda h, f, c: h.set(f, SCI_TAPS, MaskAsProperty([1.0, 2.0], mask=[0, 1])),
     ValueError, "value: the element at index 1 is masked"),
    # numpy pairs a mask of another shape with the data element by element
    ("mask_of_another_shape",
     lambda h, f, c: h.set(f, SCI_TAPS, np.ndarray.transpose(np.ma.array([[1.0, 2.0]], mask=[[0, 1]]))),
     ValueError, "value: the element at index (1, 0) is masked"),
    ("masked_ce", lambda h, f, c: h.proc(f, np.ma.array([1, 1], mask=[1, 0]), [1.0, 2.0]), ValueError,
     "ce: the element at index 0 is masked"),
    # a forced code whose shape the value does not have: the block would read part of it
    ("scalar_code_two_values", lambda h, f, c: h.set(f, SCI_OUTPUT, [1.0, 2.0], code=VAR_DOUBLE), ValueError,
     "value: 2 elements; code 4 (real scalar) takes exactly one"),
    ("scalar_code_matrix", lambda h, f, c: h.set(c, SCI_PARAM_N, [[7, 1], [1, 1]], code=VAR_INT), ValueError,
     "value: 4 elements (2 x 2); code 16 (integer scalar) takes exactly one"),
    ("scalar_code_empty", lambda h, f, c: h.set(c, SCI_PARAM_N, [], code=VAR_INT), ValueError,
     "value: 0 elements; code 16 (integer scalar) takes exactly one"),
    ("vector_code_matrix", lambda h, f, c: h.set(f, SCI_TAPS, np.ones((2, 2)), code=VAR_VEC), ValueError,
     "value: a 2 x 2 matrix; code 5 (real vector) takes one row or one column"),
    # an unknown code sends the elements as they are: a Python int wider than numpy's has none
    ("wide_int_unknown_code", lambda h, f, c: h.set(f, SCI_TAPS, [-(2**63), 2**64], code=99), ValueError,
     "value: 18446744073709551616 at index 1 is too wide for any integer element; code 99 names no element type"),
    # clock enables: anything but 0/1 would have become True
    ("ce_2", lambda h, f, c: h.proc(f, [1, 2], [1.0, 1.0]), ValueError,
     "ce: 2 at index 1 is not 0 or 1; a clock enable takes only 0, 1, True or False"),
    ("ce_half", lambda h, f, c: h.proc(f, [0.5], [1.0]), ValueError, "ce: 0.5 at index 0 is not 0 or 1"),
    ("ce_minus_1", lambda h, f, c: h.gen(c, [1, -1]), ValueError, "ce: -1 at index 1"),
    ("ce_nan", lambda h, f, c: h.gen(c, np.array([NAN])), ValueError, "ce: nan at index 0"),
    ("ce_matrix_2", lambda h, f, c: h.gen(c, [[1, 0], [2, 1]]), ValueError, "ce: 2 at index (1, 0)"),
    ("ce_wide_int", lambda h, f, c: h.gen(c, [0, 1, 2**64]), ValueError, "ce: 18446744073709551616 at index 2"),
    ("ce_3d", lambda h, f, c: h.gen(c, np.ones((1, 1, 2), bool)), ValueError, "ce: a 3-D array"),
    ("ce_complex", lambda h, f, c: h.gen(c, [1j]), TypeError, "ce: complex values"),
    ("ce_str", lambda h, f, c: h.gen(c, "11"), TypeError, "ce: expected a number or an array of numbers"),
    ("ce_none_element", lambda h, f, c: h.gen(c, [1, None]), TypeError, "ce: expected a number"),
    ("ce_fraction_element", lambda h, f, c: h.proc(f, [1, Fraction(1)], [1.0, 1.0]), TypeError,
     "got Fraction Fraction(1, 1) at index 1"),
    # a forced boolean code: 0/1 only
    ("bool_code_2", lambda h, f, c: h.set(c, SCI_PARAM_N, [0, 2], code=VAR_BVEC), ValueError,
     "value: 2 at index 1 is not 0 or 1; code 33 (boolean vector) takes only 0, 1, True or False"),
    ("bool_code_half", lambda h, f, c: h.proc(f, [1], 0.5, code=VAR_BOOL), ValueError, "x: 0.5 is not 0 or 1"),
    # not numbers at all
    ("str", lambda h, f, c: h.set(f, SCI_TAPS, "1.0"), TypeError,
     "value: expected a number or an array of numbers (bool, int, float or complex), got str '1.0'"),
    ("bytes", lambda h, f, c: h.set(f, SCI_TAPS, b"\x01"), TypeError, "got bytes"),
    ("none", lambda h, f, c: h.set(f, SCI_OUTPUT, None), TypeError, "got NoneType None"),
    ("dict", lambda h, f, c: h.set(f, SCI_TAPS, {0: 1.0}), TypeError, "got dict"),
    ("object", lambda h, f, c: h.proc(f, [1], object()), TypeError, "x: expected a number"),
    ("mixed_list", lambda h, f, c: h.set(f, SCI_TAPS, [1.0, "2"]), TypeError, "got str '2' at index 1"),
    ("none_in_list", lambda h, f, c: h.set(f, SCI_TAPS, [0.5, 0.25, None]), TypeError,
     "value: expected a number or an array of numbers (bool, int, float or complex), got NoneType None at index 2"),
    ("fraction_in_matrix", lambda h, f, c: h.proc(f, [1], [[0.5, Fraction(1, 3)]]), TypeError,
     "x: expected a number or an array of numbers (bool, int, float or complex), got Fraction Fraction(1, 3) at index (0, 1)"),
    ("bytearray", lambda h, f, c: h.set(c, SCI_PARAM_N, bytearray(b"\x07")), TypeError, "got bytearray"),
    ("memoryview", lambda h, f, c: h.set(c, SCI_PARAM_N, memoryview(b"\x07")), TypeError, "got memoryview"),
    ("time_span", lambda h, f, c: h.set(c, SCI_PARAM_N, [np.timedelta64(3, "s")]), TypeError,
     "value: expected a number or an array of numbers (bool, int, float or complex), got timedelta64"),
    ("claims_to_be_a_float", lambda h, f, c: h.set(f, SCI_OUTPUT, ClaimsFloat()), TypeError,
     "value: expected a number or an array of numbers (bool, int, float or complex), got ClaimsFloat"),
    ("runs_out_of_memory_while_read", lambda h, f, c: h.set(f, SCI_TAPS, OutOfMemory([1.0])), MemoryError, ""),
    ("ragged_list", lambda h, f, c: h.set(f, SCI_TAPS, [1.0, [2.0, 3.0]]), ValueError,
     "is not a rectangular array of numbers"),
    # a plain buffer's bytes are no numbers, whatever its type
    ("mmap", lambda h, f, c: h.set(c, SCI_PARAM_N, mmap.mmap(-1, 8)), TypeError,
     "value: expected a number or an array of numbers (bool, int, float or complex), got mmap"),
    # what the value's own code raises names the argument
    ("array_method_raises", lambda h, f, c: h.set(f, SCI_TAPS, Unreadable()), TypeError,
     "value: reading it as an array raised RuntimeError: no data"),
    ("array_method_raises_in_list", lambda h, f, c: h.proc(f, [1, 1], [[1.0], Unreadable()]), TypeError,
     "x: reading it as an array at index 1 raised RuntimeError: no data"),
    # C ints that ctypes would wrap, and arguments that are no integers
    ("block_type_wraps", lambda h, f, c: h.create(2**32 + SCI_BLOCK_FIR), ValueError,
     "block_type: 4294967297 does not fit a 32-bit C int"),
    ("block_type_float", lambda h, f, c: h.create(1.0), TypeError, "block_type: expected an integer, got float 1.0"),
    ("param_wraps_on_set", lambda h, f, c: h.set(f, 2**32 + SCI_TAPS, [5.0]), ValueError,
     "param: 4294967300 does not fit"),
    ("param_below_min", lambda h, f, c: h.get(f, -(2**31) - 1), ValueError, "param: -2147483649 does not fit"),
    ("param_str", lambda h, f, c: h.get(f, "4"), TypeError, "param: expected an integer, got str"),
    ("command_wraps", lambda h, f, c: h.exec(f, 2**32 + SCI_RESET), ValueError, "command: 4294967297 does not fit"),
    ("command_none", lambda h, f, c: h.exec(f, None), TypeError, "command: expected an integer"),
    ("code_wraps", lambda h, f, c: h.set(f, SCI_TAPS, [5.0], code=2**32 + VAR_VEC), ValueError,
     "code: 4294967301 does not fit"),
    ("code_float", lambda h, f, c: h.proc(f, [1], [5.0], code=5.0), TypeError, "code: expected an integer"),
    # a code of any shape or size other than one integer is no integer, as a value's shape would be
    ("command_3d_array", lambda h, f, c: h.exec(f, np.zeros((1, 1, 1), np.int32)), TypeError,
     "command: expected an integer, got ndarray <ndarray of shape (1, 1, 1) and dtype int32>"),
    ("param_nested_list", lambda h, f, c: h.get(f, [[[1]]]), TypeError, "param: expected an integer, got list"),
    ("param_broadcast_past_a_record", lambda h, f, c: h.get(f, np.broadcast_to(np.int32(4), (2**31,))), TypeError,
     "param: expected an integer, got ndarray <ndarray of shape (2147483648,) and dtype int32>"),
    ("block_type_range_past_len", lambda h, f, c: h.create(range(2**64)), TypeError,
     "block_type: expected an integer, got range range(0, 18446744073709551616, 1)"),
    ("code_masked_element", lambda h, f, c: h.set(f, SCI_TAPS, [5.0], code=np.ma.array(5, mask=True)), TypeError,
     "code: expected an integer, got MaskedArray"),
    # a type whose metaclass raises on lookups, hashing or comparing: named, wherever it is met
    ("metaclass_lookup_as_value", lambda h, f, c: h.set(f, SCI_TAPS, Unlookable()), TypeError,
     "value: looking at its type raised RuntimeError: no lookups"),
    ("metaclass_lookup_as_element", lambda h, f, c: h.proc(f, [1], [[Unlookable()]]), TypeError,
     "x: looking at its type at index (0, 0) raised RuntimeError: no lookups"),
    ("metaclass_lookup_as_clock_enable", lambda h, f, c: h.proc(f, Unlookable(), [1.0]), TypeError,
     "ce: looking at its type raised RuntimeError: no lookups"),
    ("metaclass_lookup_as_clock_element", lambda h, f, c: h.proc(f, [Unlookable()], [1.0]), TypeError,
     "ce: looking at its type at index 0 raised RuntimeError: no lookups"),
    ("metaclass_lookup_as_code", lambda h, f, c: h.exec(f, Unlookable()), TypeError,
     "command: expected an integer, got Unlookable"),
    ("metaclass_hash_as_element", lambda h, f, c: h.set(f, SCI_TAPS, [1.0, Unhashable()]), TypeError,
     "value: looking at its type at index 1 raised RuntimeError: no hash"),
    # a type that says it is float (same hash, equal) is no float: its own __float__ is never asked
    ("metaclass_claims_float", lambda h, f, c: h.set(f, SCI_TAPS, [1.0, FloatPoser()]), TypeError,
     "value: looking at its type at index 1 raised RuntimeError: no lookups"),
    ("metaclass_claims_float_in_clock", lambda h, f, c: h.proc(f, [1, FloatPoser()], [1.0, 2.0]), TypeError,
     "ce: looking at its type at index 1 raised RuntimeError: no lookups"),
    # a bool is no code, as it is no handle
    ("block_type_true", lambda h, f, c: h.create(True), TypeError, "block_type: expected an integer, got bool True"),
    ("param_true", lambda h, f, c: h.get(f, True), TypeError, "param: expected an integer, got bool True"),
    ("command_numpy_bool", lambda h, f, c: h.exec(f, np.bool_(True)), TypeError,
     "command: expected an integer, got bool_ True"),
    ("code_false", lambda h, f, c: h.set(f, SCI_TAPS, [5.0], code=False), TypeError, "code: expected an integer"),
    # only an int, its subclass or a numpy integer is read as an integer: nothing else is asked its __index__
    ("block_type_index_only", lambda h, f, c: h.create(IndexOnly()), TypeError,
     "block_type: expected an integer, got IndexOnly"),
    ("registered_integral_element", lambda h, f, c: h.set(c, SCI_PARAM_N, [RegisteredIntegral()]), TypeError,
     "value: expected a number or an array of numbers (bool, int, float or complex), got RegisteredIntegral"),
    # a message never raises and never grows with the value: the text of an exception, a type's name
    ("exception_text_of_a_str_subclass", lambda h, f, c: h.set(f, SCI_TAPS, ArrayRaisesOddText()), TypeError,
     "value: reading it as an array raised OddTextError: no data"),
    ("type_name_behind_a_metaclass_property", lambda h, f, c: h.set(f, SCI_TAPS, [1.0, Nameless()]), TypeError,
     "got Nameless <Nameless object> at index 1"),
    ("long_type_name", lambda h, f, c: h.destroy(LongName()), TypeError, "got %s... <%s... object>" % ("L" * 60, "L" * 60)),
    ("huge_int_handle", lambda h, f, c: h.get(10**5000, SCI_TAPS), TypeError, "got int <int of 16610 bits>"),
    ("huge_int_element", lambda h, f, c: h.proc(f, [1], [-(10**5000)]), ValueError,
     "x: -<int of 16610 bits> at index 0 is outside the 32-bit integer range"),
    ("huge_int_param", lambda h, f, c: h.get(f, 10**5000), ValueError, "param: <int of 16610 bits> does not fit"),
    ("numpy_string_scalar_code", lambda h, f, c: h.create(np.str_("x" * 10**6)), TypeError,
     "block_type: expected an integer, got str_ <str_ scalar>"),
    # an element of an array of objects is a number: it is asked for no array
    ("number_whose_array_holds_itself", lambda h, f, c: h.set(f, SCI_TAPS, [HoldsItself()]), TypeError,
     "value: expected a number or an array of numbers (bool, int, float or complex), got HoldsItself"),
    # rows of other lengths are refused by their lengths, before any is walked
    ("ragged_row_quoted_only_so_deep", lambda h, f, c: h.set(f, SCI_TAPS, [[1.0, 2.0], [DEEP]]), ValueError,
     "value: [[1.0, 2.0], [<list of 6 items>]] is not a rectangular array"),
    ("numpy_scalar_held_as_an_object", lambda h, f, c: h.set(f, SCI_TAPS, [MixinFirst(1.5)]), TypeError,
     "value: expected a number or an array of numbers (bool, int, float or complex), got MixinFirst "
     "<MixinFirst scalar> at index 0"),
    ("numpy_scalar_held_as_an_object_code", lambda h, f, c: h.create(MixinFirst(1.0)), TypeError,
     "block_type: expected an integer, got MixinFirst <MixinFirst scalar>"),
    ("array_type_named_hugely", lambda h, f, c: h.create(np.zeros(3).view(NamedHugely)), TypeError,
     "block_type: expected an integer, got %s... <%s... of shape (3,) and dtype float64>" % ("N" * 60, "N" * 60)),
    ("list_type_named_hugely_in_a_ragged_value", lambda h, f, c: h.set(f, SCI_TAPS, [[ListNamedHugely([1.0])], [1.0, 2.0]]),
     ValueError, "value: [[<%s... of 1 items>], [1.0, 2.0]] is not a rectangular array" % ("N" * 60)),
    # the handle is refused before the value is read; a forced code's shape before the rows are walked
    ("handle_before_value", lambda h, f, c: h.set(None, SCI_TAPS, NeverRead()), TypeError,
     "h: expected a block handle"),
    ("handle_before_clock_enable", lambda h, f, c: h.proc(None, NeverRead(), NeverRead()), TypeError,
     "h: expected a block handle"),
    ("scalar_code_before_iterating", lambda h, f, c: h.set(f, SCI_OUTPUT, NeverWalked(), code=VAR_DOUBLE), ValueError,
     "value: a sequence of 30000000 items; code 4 (real scalar) takes exactly one element"),
    ("vector_code_before_walking", lambda h, f, c: h.set(f, SCI_TAPS, [NeverWalked(), NeverWalked()], code=VAR_VEC),
     ValueError, "value: a 2 x 30000000 matrix; code 5 (real vector) takes one row or one column"),
    ("ragged_before_any_row_is_walked", lambda h, f, c: h.set(f, SCI_TAPS, [NeverWalked(), [1.0]]), ValueError,
     "is not a rectangular array of numbers (index 1 has shape (1,), index 0 (30000000,))"),
    # the element a complex refusal names is the complex one given
    ("complex_element_named", lambda h, f, c: h.proc(f, [1, 1, 1], [1.0, 2.0, 3j], code=VAR_VEC), TypeError,
     "3j at index 2 is complex"),
    ("complex_clock_element_named", lambda h, f, c: h.proc(f, [1, 1j], [1.0, 2.0]), TypeError,
     "ce: complex values; 1j at index 1 is complex"),
]


@pytest.mark.parametrize("name,call,error,fragment", REFUSED, ids=[r[0] for r in REFUSED])
def test_refused_value_raises_before_any_library_call(host, fir_and_counter, name, call, error, fragment):
    f, c = fir_and_counter
    before = snapshot(host, f, c)
    allocations = len(host.allocations)
    lib, host.lib = host.lib, LibSpy(host.lib)
    try:
        with pytest.raises(error, match=re.escape(fragment)):
            call(host, f, c)
        calls = host.lib.calls
    finally:
        host.lib = lib
    assert calls == []
    assert len(host.allocations) == allocations
    assert snapshot(host, f, c) == before


def claims_masked(data, mask):
    value = np.array(data).view(ClaimsMasked)
    value.__dict__["_mask"] = np.array(mask)
    return value


# (id, value, forced code, expected code, rows, cols, elements as sent)
SENT = [
    ("int_max", 2**31 - 1, None, VAR_INT, 1, 1, np.array([2**31 - 1], np.int32)),
    ("int_min_vector", [-(2**31), 0], None, VAR_IVEC, 2, 1, np.array([-(2**31), 0], np.int32)),
    ("uint64_in_range", np.array([[7, 2**31 - 1]], np.uint64), None, 18, 1, 2, np.array([7, 2**31 - 1], np.int32)),
    ("numpy_int_scalar", np.int64(-5), None, VAR_INT, 1, 1, np.array([-5], np.int32)),
    # a float without a code goes as a real: where a block reads an integer the library truncates it
    ("float_goes_as_real", 2.7, None, 4, 1, 1, np.array([2.7])),
    ("numpy_float_scalar", np.float64(-0.5), None, 4, 1, 1, np.array([-0.5])),
    ("bool_list", [True, False], None, VAR_BVEC, 2, 1, np.array([1, 0], np.uint8)),
    ("object_array_of_bools", np.array([True, False], object), None, VAR_BVEC, 2, 1, np.array([1, 0], np.uint8)),
    # what numpy reads as it is, the host module sends as it is
    ("masked_without_masked_elements", np.ma.array([1.5, 2.0], mask=[0, 0]), None, VAR_VEC, 2, 1, np.array([1.5, 2.0])),
    ("byte_swapped", np.array([1.5, -2.0], ">f8"), None, VAR_VEC, 2, 1, np.array([1.5, -2.0])),
    ("strided_view", np.arange(6.0)[::-2], None, VAR_VEC, 3, 1, np.array([5.0, 3.0, 1.0])),
    ("float16", np.float16(0.1), None, 4, 1, 1, np.array([0.0999755859375])),
    ("exact_longdouble", np.array([0.5, 2.0**-60], np.longdouble), None, VAR_VEC, 2, 1, np.array([0.5, 2.0**-60])),
    ("rows_as_arrays", [np.array([1, 2]), (3.5, 4.0)], None, 6, 2, 2, np.array([1.0, 2.0, 3.5, 4.0])),
    ("array_method", ArrayOf(np.array([[1, 0]], np.int16)), None, 18, 1, 2, np.array([1, 0], np.int32)),
    ("range", range(3), None, VAR_IVEC, 3, 1, np.array([0, 1, 2], np.int32)),
    # a wide integer that a double holds exactly goes among reals as it is
    ("exact_wide_int_among_floats", [0.5, -(2**64)], None, VAR_VEC, 2, 1, np.array([0.5, -(2.0**64)])),
    ("empty_list", [], None, VAR_VEC, 0, 1, np.zeros(0)),
    ("whole_floats_as_int", [3.0, -2.0, -0.0], VAR_IVEC, VAR_IVEC, 3, 1, np.array([3, -2, 0], np.int32)),
    ("float_int_edges", np.array([-(2.0**31), 2.0**31 - 1]), VAR_IVEC, VAR_IVEC, 2, 1,
     np.array([-(2**31), 2**31 - 1], np.int32)),
    ("bool_as_int", True, VAR_INT, VAR_INT, 1, 1, np.array([1], np.int32)),
    ("zero_one_floats_as_bool", [0.0, 1.0], VAR_BVEC, VAR_BVEC, 2, 1, np.array([0, 1], np.uint8)),
    ("zero_one_ints_as_bool", np.array([[1, 0]], np.int8), VAR_BMAT, VAR_BMAT, 1, 2, np.array([1, 0], np.uint8)),
    ("ints_as_complex", [1, -2], VAR_CVEC, VAR_CVEC, 2, 1, np.array([1, -2], np.complex128)),
    ("largest_exact_int_as_real", [2**53, -(2**53)], VAR_VEC, VAR_VEC, 2, 1, np.array([2.0**53, -(2.0**53)])),
    ("wide_but_exact_int_as_real", 2**64, 4, 4, 1, 1, np.array([2.0**64])),
    ("complex_zero_imag_as_complex", 1 + 0j, 12, 12, 1, 1, np.array([1 + 0j])),
    # an unknown code is the library's to refuse: the elements go as they are
    ("unknown_code", [1.0, 2.0], 99, 99, 2, 1, np.array([1.0, 2.0])),
    ("unknown_code_unsigned_from_0", [0, 2**64 - 1], 99, 99, 2, 1, np.array([0, 2**64 - 1], np.uint64)),
    ("unknown_code_2_to_the_63", [2**63, 1], 99, 99, 2, 1, np.array([2**63, 1], np.uint64)),
    ("rows_at_int32_max", np.zeros((2**31 - 1, 0)), None, 6, 2**31 - 1, 0, np.zeros(0)),
    ("cols_at_int32_max", np.zeros((0, 2**31 - 1)), None, 6, 0, 2**31 - 1, np.zeros(0)),
    ("code_at_int32_max", [1.0], 2**31 - 1, 2**31 - 1, 1, 1, np.array([1.0])),
    ("code_at_int32_min", [1.0], -(2**31), -(2**31), 1, 1, np.array([1.0])),
    # a subclass of a number counts as the number it holds, whatever it reports through __index__ or __float__
    ("int_subclass", LyingInt(7), None, VAR_INT, 1, 1, np.array([7], np.int32)),
    ("int_subclass_in_list", [LyingInt(7), 2], None, VAR_IVEC, 2, 1, np.array([7, 2], np.int32)),
    ("float_subclass_in_list", [LyingFloat(0.5), 1.0], None, VAR_VEC, 2, 1, np.array([0.5, 1.0])),
    ("int_subclass_code", [1.0], LyingInt(VAR_VEC), VAR_VEC, 1, 1, np.array([1.0])),
    # read once: what the first iteration gave is what was checked and is what goes
    ("list_changing_on_second_read", Changing([0.5, 0.25], [np.longdouble("0.1"), Fraction(1, 3)]), None, VAR_VEC,
     2, 1, np.array([0.5, 0.25])),
    # an empty array keeps its kind among the rows
    ("empty_complex_array_in_list", [np.zeros(0, complex)], None, VAR_CMAT, 1, 0, np.zeros(0, complex)),
    ("empty_int_arrays_in_list", [np.zeros(0, np.int64), np.zeros(0, np.int64)], None, VAR_IMAT, 2, 0,
     np.zeros(0, np.int32)),
    ("empty_bool_array_in_list", [np.zeros(0, bool)], None, VAR_BMAT, 1, 0, np.zeros(0, np.uint8)),
    # exact arrays of a record's own type, and short plain lists, go as they are
    ("own_bool_array", np.array([True, False]), None, VAR_BVEC, 2, 1, np.array([1, 0], np.uint8)),
    ("own_int32_matrix", np.array([[1, -2]], np.int32), None, VAR_IMAT, 1, 2, np.array([1, -2], np.int32)),
    ("complex_list", [1j, 2 + 0j], None, VAR_CVEC, 2, 1, np.array([1j, 2], np.complex128)),
    # read as numpy holds it: the memory, not what a subclass says of it; any non-zero bool byte is True
    ("subclass_with_a_data_attribute", np.array([1.0, 2.0]).view(HasData), None, VAR_VEC, 2, 1, np.array([1.0, 2.0])),
    ("bool_bytes_other_than_0_1", np.frombuffer(b"\x02\x00\xff", bool), None, VAR_BVEC, 3, 1,
     np.array([1, 0, 1], np.uint8)),
    ("bool_byte_0d", np.frombuffer(b"\x02", bool).reshape(()), None, VAR_BOOL, 1, 1, np.array([1], np.uint8)),
    ("bool_bytes_in_a_list", [np.frombuffer(b"\x00\x07", bool)], None, VAR_BMAT, 1, 2, np.array([0, 1], np.uint8)),
    ("array_module_array", array.array("d", [2.0, -0.5]), None, VAR_VEC, 2, 1, np.array([2.0, -0.5])),
    ("array_module_subclass", IteratesOtherNumbers("d", [2.0, -0.5]), None, VAR_VEC, 2, 1, np.array([2.0, -0.5])),
    ("buffer_read_before_an_interface", DoublesWithAnInterface(1.5, -2.0), None, VAR_VEC, 2, 1, np.array([1.5, -2.0])),
    ("ctypes_array_of_ints", (ctypes.c_int16 * 2)(3, -4), None, VAR_IVEC, 2, 1, np.array([3, -4], np.int32)),
    ("array_module_ints_in_rows", [array.array("b", [1, -2]), [3, 4]], None, VAR_IMAT, 2, 2,
     np.array([1, -2, 3, 4], np.int32)),
    ("list_with_an_array_method", ListWithArray([5.0, 6.0]), None, VAR_VEC, 2, 1, np.array([9.0, 9.0])),
    ("subclass_whose_class_raises", np.array([1.0, 2.0]).view(ClassRaises), None, VAR_VEC, 2, 1,
     np.array([1.0, 2.0])),
    ("subclass_claiming_to_be_masked", claims_masked([1.0, 2.0], [False, True]), None, VAR_VEC, 2, 1,
     np.array([1.0, 2.0])),
    ("fortran_ordered_matrix", np.asfortranarray([[1.0, 2.0], [3.0, 4.0]]), None, VAR_MAT, 2, 2,
     np.array([1.0, 2.0, 3.0, 4.0])),
]


@pytest.mark.parametrize("name,value,code,sci_type,rows,cols,elements", SENT, ids=[s[0] for s in SENT])
def test_accepted_value_is_sent_unchanged(name, value, code, sci_type, rows, cols, elements):
    var, arr = record(value, code)
    assert (var.sci_type, var.rows, var.cols) == (sci_type, rows, cols)
    assert arr.dtype == elements.dtype or (arr.dtype == np.bool_ and elements.dtype == np.uint8)
    assert arr.tobytes() == elements.tobytes()
    assert var.data == (arr.ctypes.data if arr.size else None)


@pytest.mark.parametrize(
    "make,code,shared",
    [
        (lambda: np.arange(3.0), None, True),
        (lambda: np.ones((2, 2), np.int32), None, True),
        (lambda: np.ones(2, complex), VAR_CVEC, True),
        # anything else is copied before it is checked, and the copy is what goes
        (lambda: np.arange(6.0)[::2], None, False),
        (lambda: np.arange(3), None, False),  # int64: its elements are checked, then narrowed
        (lambda: np.ma.array([1.0, 2.0]), None, False),
        (lambda: np.ones(2), VAR_MAT, False),
        # a bool array may hold any byte: it goes as a private copy in bytes 0 and 1
        (lambda: np.ones(2, bool), None, False),
        (lambda: np.ones(1), VAR_DOUBLE, False),
    ],
)
def test_own_type_arrays_go_as_they_are_and_other_values_as_a_private_copy(make, code, shared):
    value = make()
    var, arr = record(value, code)
    assert np.shares_memory(arr, value) == shared
    assert (var.data == np.ma.getdata(value).ctypes.data) == shared


# Every form a value or a clock enable takes, one element past a lowered limit: each path counts it.
PAST_THE_LIMIT = [
    ("float64_array", lambda n: record(np.zeros(n))),
    ("float64_list", lambda n: record([0.0] * n)),
    ("int_list", lambda n: record([1] * n)),
    ("tuple", lambda n: record((0.0,) * n)),
    ("bool_array", lambda n: record(np.zeros(n, bool))),
    ("matrix_rows", lambda n: record(np.zeros((n, 1)))),
    ("list_of_rows", lambda n: record([[0.5]] * n)),
    ("list_of_mixed_numbers", lambda n: record([0.5] * (n - 1) + [np.float32(0.5)])),
    ("strided_array", lambda n: record(np.zeros(2 * n)[::2])),
    ("clock_list", lambda n: clock([1] * n)),
    ("clock_array", lambda n: clock(np.ones(n, bool))),
    ("clock_matrix", lambda n: clock(np.ones((n, 2), bool)[:, :1])),
    ("clock_int_array", lambda n: clock(np.ones(n, np.int8))),
]


@pytest.mark.parametrize("name,send", PAST_THE_LIMIT, ids=[p[0] for p in PAST_THE_LIMIT])
def test_every_path_counts_elements_against_one_limit(monkeypatch, name, send):
    monkeypatch.setattr(tandrel_host, "INT32_MAX", 10)
    send(10)
    with pytest.raises(ValueError, match="at most 10 fit a record|a record counts rows and columns in 32 bits"):
        send(11)


@pytest.mark.parametrize("make", [lambda name: record([None], name=name), lambda name: clock([2], name=name),
                                  lambda name: clock_record([2], name=name)], ids=["record", "clock", "clock_record"])
def test_argument_name_is_a_short_plain_str(make):
    class Unprintable(str):
        def __str__(self):
            raise AssertionError("the name's own __str__ was asked")

    with pytest.raises(TypeError, match="^name: expected a str, got int 7$"):
        make(7)
    for name, shown in ((Unprintable("ce"), "ce"), ("n" * 10**6, "n" * 60)):
        with pytest.raises((TypeError, ValueError)) as raised:
            make(name)
        assert str(raised.value).startswith(shown + ": ") and len(str(raised.value)) < 400


def test_plain_numbers_among_other_rows_count_one_each(monkeypatch):
    # nine floats, then a row of five: fourteen elements, past a limit of ten, counted as they come
    monkeypatch.setattr(tandrel_host, "INT32_MAX", 10)
    with pytest.raises(ValueError, match=r"^value: 14 elements; at most 10 fit a record \(counted to index 9\)$"):
        record([0.5] * 9 + [np.ones(5)])


def test_bool_clock_enable_goes_as_a_private_copy():
    ce = np.array([True, False])
    var, arr = clock_record(ce)
    assert not np.shares_memory(arr, ce) and var.data == arr.ctypes.data
    assert (var.rows, var.cols, var.sci_type) == (2, 1, VAR_BVEC) and arr.tobytes() == b"\x01\x00"


def test_bool_byte_written_by_another_thread_during_calls_never_reaches_the_library(child, need):
    # numpy reads the flipping byte as True whether it is 1 or 2; the library would refuse a 2
    need(SCI_BLOCK_COUNTER)
    c = child(
        """
        import threading
        host = Host(LIB)
        c = host.create(SCI_BLOCK_COUNTER)
        host.set(c, SCI_PARAM_N, 1)
        ce = np.ones(10**5, bool)
        byte = ce.view(np.uint8)
        done = threading.Event()

        def flip():
            while not done.is_set():
                byte[50000] = 2
                byte[50000] = 1

        sys.setswitchinterval(1e-6)
        writer = threading.Thread(target=flip)
        writer.start()
        wrong = sum(not host.gen(c, ce).all() for _ in range(1000))
        done.set()
        writer.join()
        print("WRONG", wrong)
        """
    )
    assert c.returncode == 0, (c.returncode, c.stdout[-2000:], c.stderr[-2000:])
    assert "WRONG 0\n" in c.stdout


@pytest.mark.parametrize(
    "ce,shape,elements",
    [
        ([1, 0, True, False, 1.0, 0.0], (6,), [1, 0, 1, 0, 1, 0]),
        (np.array([1, 0], np.int8), (2,), [1, 0]),
        (1, (1,), [1]),
        ([], (0,), []),
        ([[1, 0], [0.0, True]], (2, 2), [1, 0, 0, 1]),
        (np.zeros((0, 2), bool), (0, 2), []),
        (np.array(True), (1,), [1]),
        (np.array([[True], [False]]), (2, 1), [1, 0]),
    ],
)
def test_accepted_clock_enable_keeps_its_elements_and_a_matrix_its_shape(ce, shape, elements):
    c = clock(ce)
    assert c.dtype == np.bool_ and c.shape == shape
    assert c.reshape(-1).tolist() == [bool(e) for e in elements]


# The clock enable [[1, 0], [1, 1], [0, 1]] (input, output) in the forms numpy holds it.
CLOCK_FORMS = [
    ("c_ordered", lambda: np.array([[1, 0], [1, 1], [0, 1]], bool)),
    ("transposed", lambda: np.array([[1, 1, 0], [0, 1, 1]], bool).T),
    ("fortran_ordered", lambda: np.asfortranarray(np.array([[1, 0], [1, 1], [0, 1]], bool))),
    ("stepped_rows", lambda: np.array([[1, 0], [9, 9], [1, 1], [9, 9], [0, 1]], bool)[::2]),
    ("reversed_rows", lambda: np.array([[0, 1], [1, 1], [1, 0]], bool)[::-1]),
    ("bytes_other_than_0_1", lambda: np.frombuffer(b"\x05\x00\x01\xff\x00\x02", bool).reshape(3, 2)),
    ("bytes_other_than_0_1_transposed", lambda: np.frombuffer(b"\x05\x80\x00\x00\x01\x02", bool).reshape(2, 3).T),
    ("int8_matrix", lambda: np.array([[1, 0], [1, 1], [0, 1]], np.int8)),
    ("list_of_rows", lambda: [[True, False], [1, 1], [0.0, 1.0]]),
]


@pytest.mark.parametrize("name,make", CLOCK_FORMS, ids=[f[0] for f in CLOCK_FORMS])
def test_clock_enable_is_read_in_its_element_order_whatever_its_layout(host, name, make):
    # a buffer of 4 samples: row 0 writes 10 and repeats the held 0; row 1 writes 20 and reads 10;
    # row 2 reads 20
    b = host.create(SCI_BLOCK_CIRCBUFF)
    host.set(b, SCI_SIZE, 4)
    assert host.proc(b, make(), [10.0, 20.0, 30.0]).tolist() == [0.0, 10.0, 20.0]
    host.destroy(b)


@pytest.mark.parametrize("ce", [np.frombuffer(b"\x01\x02\x00\xfe", bool),  # goes as it is
                                np.frombuffer(b"\x01\x00\x02\x00\x00\x00\xfe\x00", bool)[::2]])
def test_bool_bytes_other_than_0_1_are_true_as_numpy_reads_them(host, need, ce):
    # a counter of modulus 1 wraps on every enabled clock: its output is the clock enable
    need(SCI_BLOCK_COUNTER)
    c = host.create(SCI_BLOCK_COUNTER)
    host.set(c, SCI_PARAM_N, 1)
    assert host.gen(c, ce).tolist() == [True, True, False, True]
    b = host.create(SCI_BLOCK_BINBUFF)
    host.set(b, SCI_SIZE, 8)
    host.set(b, SCI_VEC, ce)
    assert host.get(b, SCI_VEC).tolist() == [True, True, False, True]
    host.destroy(c)
    host.destroy(b)


@pytest.mark.parametrize("dtype", [np.float64, np.int8])
def test_layout_changed_between_any_two_lines_never_splits_a_record_from_its_array(dtype):
    # the same 8 bytes flip between one float64 and eight int8s before every line the module
    # runs, as another thread could flip them: a record must describe the array it comes with
    value = np.zeros(8, np.int8).view(dtype)

    def flip(frame, event, arg):
        if frame.f_globals.get("__name__") != "tandrel_host":
            return None
        if event == "line":
            value.dtype = np.int8 if value.dtype == np.float64 else np.float64
        return flip

    previous = sys.gettrace()
    sys.settrace(flip)
    try:
        var, arr = record(value)
    finally:
        sys.settrace(previous)
    assert (var.rows * var.cols, tandrel_host._CODE_DTYPE[var.sci_type]) == (arr.size, arr.dtype)
    assert var.data == arr.ctypes.data


@pytest.mark.parametrize("every", [1, 2, 3])
def test_clock_enable_element_changed_between_any_two_lines_is_sent_only_as_checked(every):
    # an int32 clock enable is converted to booleans: what is converted must be what was checked,
    # so its element flipping between 0 and 2 as the module runs is either refused or sent as 0
    ce = np.zeros(2, np.int32)
    lines = [0]

    def flip(frame, event, arg):
        if frame.f_globals.get("__name__") != "tandrel_host":
            return None
        if event == "line":
            lines[0] += 1
            if lines[0] % every == 0:
                ce[0] = 2 - ce[0]
        return flip

    previous = sys.gettrace()
    sys.settrace(flip)
    try:
        arr = clock(ce)
    except ValueError:
        return
    finally:
        sys.settrace(previous)
    assert arr.tolist() == [False, False]


@pytest.mark.parametrize("make,code", [
    (lambda n: clock(np.full(n, 2, np.int8)), None),
    (lambda n: record(np.ma.array(np.zeros(n, np.int8), mask=np.ones(n, bool))), None),
    (lambda n: record(np.full(n, 3, np.int8), VAR_BVEC), None),
], ids=["clock_all_bad", "all_masked", "bool_code_all_bad"])
def test_refusal_names_the_first_bad_element_without_indexing_them_all(make, code):
    n = 10**7
    tracemalloc.start()
    try:
        with pytest.raises(ValueError, match="index 0"):
            make(n)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    # the value, its copy and the checks' flags take a few bytes an element; an index of every
    # bad element would add 8 more
    assert peak < 8 * n, "%d bytes to refuse %d one-byte elements" % (peak, n)


# ---- handles, a second Host and threads


@pytest.fixture
def fir_and_gone(host, need):
    """A FIR with taps and a delay line, and the handle of a FIR already destroyed."""
    need(SCI_BLOCK_FIR)
    f = host.create(SCI_BLOCK_FIR)
    host.set(f, SCI_TAPS, [1.0, 2.0])
    host.proc(f, [1], [3.0])
    gone = host.create(SCI_BLOCK_FIR)
    host.destroy(gone)
    yield f, gone
    host.destroy(f)


# (id, handle made from the FIR f and the destroyed handle gone, exception, fragment)
BAD_HANDLES = [
    ("address", lambda f, gone: f.address, TypeError,
     "h: expected a block handle (a Block that create returned), got int"),
    ("wrapped_past_64_bits", lambda f, gone: f.address + 2**64, TypeError, "got int"),
    ("int_subclass", lambda f, gone: LyingInt(f.address), TypeError, "got LyingInt"),
    ("c_void_p", lambda f, gone: ctypes.c_void_p(f.address), TypeError, "got c_void_p"),
    ("destroyed", lambda f, gone: gone, ValueError, "is not a block of this Host: it was destroyed"),
    ("none", lambda f, gone: None, TypeError, "h: expected a block handle (a Block that create returned), got NoneType"),
    ("float", lambda f, gone: float(f.address), TypeError, "got float"),
    ("true", lambda f, gone: True, TypeError, "got bool"),
    # the book names one Block per live block: one built by hand is none of them
    ("built_over_a_live_block", lambda f, gone: Block(f.address, f._host, SCI_BLOCK_FIR), ValueError,
     "is not a block of this Host: create did not return it"),
    ("built_at_any_address", lambda f, gone: Block(0x1000, f._host, SCI_BLOCK_FIR), ValueError,
     "create did not return it"),
    ("made_without_init", lambda f, gone: Block.__new__(Block), ValueError, "create did not return it"),
]
USES = [
    lambda h, b: h.get(b, SCI_TAPS),
    lambda h, b: h.set(b, SCI_TAPS, [5.0]),
    lambda h, b: h.exec(b, SCI_RESET),
    lambda h, b: h.proc(b, [1], [5.0]),
    lambda h, b: h.gen(b, [1]),
    lambda h, b: h.destroy(b),
]


@pytest.mark.parametrize("name,handle,error,fragment", BAD_HANDLES, ids=[b[0] for b in BAD_HANDLES])
def test_handle_not_of_this_host_is_refused_by_every_call(host, fir_and_gone, name, handle, error, fragment):
    f, gone = fir_and_gone
    bad = handle(f, gone)
    before = (host.get(f, SCI_TAPS).tolist(), host.get(f, SCI_STATE).tolist(), host.get(f, SCI_OUTPUT))
    lib, host.lib = host.lib, LibSpy(host.lib)
    try:
        for use in USES:
            with pytest.raises(error, match=re.escape(fragment)):
                use(host, bad)
        calls = host.lib.calls
    finally:
        host.lib = lib
    assert calls == []
    assert (host.get(f, SCI_TAPS).tolist(), host.get(f, SCI_STATE).tolist(), host.get(f, SCI_OUTPUT)) == before


def test_kept_handle_is_refused_when_a_new_block_takes_its_address(host, need):
    need(SCI_BLOCK_FIR)
    # The plain allocator gives the address back at once; a sanitizer's quarantine holds it back,
    # and the kept handle must be refused all the same.
    for attempt in range(50):
        kept = host.create(SCI_BLOCK_FIR)
        address = kept.address
        host.destroy(kept)
        new = host.create(SCI_BLOCK_FIR)
        if new.address == address or attempt == 49:
            break
        host.destroy(new)
    host.set(new, SCI_TAPS, [5.0])
    for use in USES:
        with pytest.raises(ValueError, match="is not a block of this Host: it was destroyed"):
            use(host, kept)
    with pytest.raises(ValueError, match="it was destroyed"):
        host.lib.scipy_exec(kept, SCI_RESET)
    assert host.get(new, SCI_TAPS).tolist() == [5.0]
    host.destroy(new)


def test_a_block_destroyed_past_the_module_is_dead_once_its_address_is_made_again(host, capi, need):
    # the library's own export, called past the module: the book learns of it when the address returns
    need(SCI_BLOCK_FIR)
    raw = ctypes.CDLL(capi)
    raw.scipy_destroy.argtypes = [ctypes.c_void_p]
    for attempt in range(50):
        gone = host.create(SCI_BLOCK_FIR)
        address = gone.address
        raw.scipy_destroy(address)
        new = host.create(SCI_BLOCK_FIR)
        if new.address == address:
            break
        host.destroy(new)
    else:
        pytest.skip("the allocator gave no address back (a sanitizer's quarantine holds them)")
    assert not gone.alive and new.alive
    with pytest.raises(ValueError, match="it was destroyed"):
        host.get(gone, SCI_TAPS)
    host.set(new, SCI_TAPS, [4.0])
    assert host.get(new, SCI_TAPS).tolist() == [4.0]
    host.destroy(new)


class OnceAnAddress:
    """Gives ctypes the address the first time it asks, and a null pointer after."""

    def __init__(self, address):
        self.answers = [address]

    @property
    def _as_parameter_(self):
        return self.answers.pop() if self.answers else None


RAW_HANDLE_FORMS = {
    "block": lambda b: b,
    "address": lambda b: b.address,
    "int_subclass": lambda b: LyingInt(b.address),
    "c_void_p": lambda b: ctypes.c_void_p(b.address),
    "c_char_p": lambda b: ctypes.c_char_p(b.address),
    "as_parameter_read_once": lambda b: OnceAnAddress(b.address),
}


@pytest.mark.parametrize("form", RAW_HANDLE_FORMS)
def test_raw_destroy_ends_the_block_for_its_host_in_any_form(host, need, form):
    need(SCI_BLOCK_FIR)
    b = host.create(SCI_BLOCK_FIR)
    host.lib.scipy_destroy(RAW_HANDLE_FORMS[form](b))
    assert not b.alive and b.address is None
    with pytest.raises(ValueError, match="it was destroyed"):
        host.get(b, SCI_TYPE)


def test_a_copy_of_a_handle_is_the_handle_and_none_can_be_pickled(host, need):
    need(SCI_BLOCK_FIR)
    h = host.create(SCI_BLOCK_FIR)
    assert copy.copy(h) is h and copy.deepcopy([h])[0] is h
    with pytest.raises(TypeError, match="cannot be pickled"):
        pickle.dumps(h)
    kept = copy.copy(h)
    host.destroy(h)
    new = host.create(SCI_BLOCK_FIR)  # may take h's address
    host.set(new, SCI_TAPS, [5.0])
    with pytest.raises(ValueError, match="it was destroyed"):
        host.proc(kept, [1], [1.0])
    assert host.get(new, SCI_TAPS).tolist() == [5.0] and host.get(new, SCI_STATE).tolist() == [0.0]
    host.destroy(new)


def test_a_host_cannot_be_copied_or_pickled_and_keeps_working(host, need):
    # a copy would share the library's callbacks and book, then refuse its own blocks
    need(SCI_BLOCK_FIR)
    h = host.create(SCI_BLOCK_FIR)
    for attempt in (copy.copy, copy.deepcopy, pickle.dumps, lambda x: copy.deepcopy([x])):
        with pytest.raises(TypeError, match="a Host cannot be"):
            attempt(host)
    host.set(h, SCI_TAPS, [2.0])
    assert host.proc(h, [1], [3.0]).tolist() == [6.0]
    host.destroy(h)


def test_a_block_built_over_another_hosts_block_is_refused_by_both(capi, need):
    need(SCI_BLOCK_FIR)
    a, b = Host(capi), Host(capi)
    fa = a.create(SCI_BLOCK_FIR)
    a.set(fa, SCI_TAPS, [2.0])
    forged = Block(fa.address, b, SCI_BLOCK_FIR)
    with pytest.raises(ValueError, match="is not a block of this Host: create did not return it"):
        b.set(forged, SCI_TAPS, [5.0])
    with pytest.raises(ValueError, match="is not a block of this Host: create did not return it"):
        b.lib.scipy_destroy(forged)
    assert a.get(fa, SCI_TAPS).tolist() == [2.0]
    a.destroy(fa)


def test_codes_are_sent_as_the_int_they_are(host, need):
    need(SCI_BLOCK_FIR)
    b = host.create(LyingInt(SCI_BLOCK_FIR))
    assert host.get(b, LyingInt(SCI_TYPE)) == SCI_BLOCK_FIR
    host.set(b, LyingInt(SCI_TAPS), [2.0, 1.0], code=LyingInt(VAR_VEC))
    assert host.get(b, SCI_TAPS).tolist() == [2.0, 1.0]
    host.destroy(b)


def test_array_written_by_another_thread_during_the_call_sends_what_was_checked(host, need):
    # the element flips between a valid 5 and 2**32 + 7, which an int32 would wrap to 7
    need(SCI_BLOCK_INT2BIN)
    b = host.create(SCI_BLOCK_INT2BIN)
    host.set(b, SCI_SYMBOL_SIZE, 3)
    value = np.array([5], np.int64)
    done = threading.Event()

    def flip():
        while not done.is_set():
            value[0] = 2**32 + 7
            value[0] = 5

    sent = {"5": 0, "refused": 0, "other": []}
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)  # threads take turns inside the call as often as they can
    writer = threading.Thread(target=flip)
    writer.start()
    try:
        deadline = time.monotonic() + 4
        while time.monotonic() < deadline:
            try:
                bits = host.proc(b, [1], value).tolist()
            except ValueError:
                sent["refused"] += 1
                continue
            if bits == [[True, False, True]]:
                sent["5"] += 1
            else:
                sent["other"].append(bits)
    finally:
        done.set()
        writer.join()
        sys.setswitchinterval(interval)
    assert sent["other"] == [] and sent["5"] > 0, sent
    host.destroy(b)


def test_two_hosts_in_one_process_each_get_their_own_results(capi, need):
    need(SCI_BLOCK_FIR)
    requests = {"a": [], "b": []}

    def allocator(who):
        def allocate(y):
            requests[who].append((y.rows, y.cols, y.sci_type))
            return np.zeros(y.rows * y.cols)  # every result here is real

        return allocate

    a = Host(capi, allocator=allocator("a"))
    fa = a.create(SCI_BLOCK_FIR)
    a.set(fa, SCI_TAPS, [2.0])
    b = Host(capi, allocator=allocator("b"))
    fb = b.create(SCI_BLOCK_FIR)
    b.set(fb, SCI_TAPS, [3.0, 1.0])
    for _ in range(3):
        assert a.proc(fa, [1, 1], [1.0, 5.0]).tolist() == [2.0, 10.0]
        assert b.get(fb, SCI_TAPS).tolist() == [3.0, 1.0]
    assert requests == {"a": [(2, 1, VAR_VEC)] * 3, "b": [(2, 1, VAR_VEC)] * 3}
    with pytest.raises(ValueError, match="is not a block of this Host: another Host created it"):
        b.destroy(fa)
    a.destroy(fa)
    b.destroy(fb)


def test_each_host_keeps_its_own_error_handler(child):
    c = child(
        MARK
        + textwrap.dedent(
            """
            a = Host(LIB, handler=lambda text, info, err: report_error(b"a: " + text, info, err))
            b = Host(LIB, handler=lambda text, info, err: report_error(b"b: " + text, info, err))
            mark()
            a.lib.scipy_get(None, SCI_TYPE)
            """
        )
    )
    assert c.aborted, (c.returncode, c.stdout, c.stderr)
    assert c.handler_calls == [("a: [scipy_get] :: null pointer exception ::", 0, 1)]


def test_threads_sharing_a_host_each_get_their_own_results(host, need):
    need(SCI_BLOCK_FIR)
    wrong = []

    def run(gain):
        try:
            h = host.create(SCI_BLOCK_FIR)
            host.set(h, SCI_TAPS, [gain])
            for i in range(1500):
                y = host.proc(h, [1, 1], [float(i), 1.0])
                taps = host.get(h, SCI_TAPS)
                if y.tolist() != [gain * i, gain] or taps.tolist() != [gain]:
                    wrong.append((gain, i, y.tolist(), taps.tolist()))
            host.destroy(h)
        except Exception as e:  # noqa: BLE001 - a swapped result may surface as any error
            wrong.append((gain, repr(e)))

    threads = [threading.Thread(target=run, args=(gain,)) for gain in (2.0, 3.0)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert wrong == []


# ---- a custom allocator


def test_custom_allocator_gets_each_request_and_its_array_comes_back(capi, need):
    need(SCI_BLOCK_FIR, SCI_BLOCK_COUNTER, SCI_BLOCK_IQ2AP)
    dtypes = {4: np.float64, 12: np.complex128, 16: np.int32, 32: np.bool_}
    requests, given = [], []

    def allocator(y):
        requests.append((y.rows, y.cols, y.sci_type, bool(y.p_var)))
        dtype = dtypes[tandrel_host.family(y.sci_type)]
        buffer = np.full((y.rows, y.cols), 7, dtype)  # any shape of rows*cols elements will do
        given.append(buffer)
        return buffer

    host = Host(capi, allocator=allocator)
    f = host.create(SCI_BLOCK_FIR)
    host.set(f, SCI_TAPS, [1.0, 10.0])
    assert host.get(f, SCI_TYPE) == SCI_BLOCK_FIR
    assert host.get(f, SCI_TAPS).tolist() == [1.0, 10.0]
    y = host.proc(f, [1, 1, 0, 1], [1.0, 2.0, 99.0, 3.0])
    assert y.tolist() == [1.0, 12.0, 12.0, 23.0]
    assert np.shares_memory(y, given[-1])

    c = host.create(SCI_BLOCK_COUNTER)
    host.set(c, SCI_PARAM_N, 2)
    wraps = host.gen(c, [1, 1, 1, 1])
    assert wraps.dtype == np.bool_ and wraps.tolist() == [False, True, False, True]

    iq = host.create(SCI_BLOCK_IQ2AP)
    rows = host.proc(iq, [1, 1], np.array([3 + 4j, -2 + 0j]))
    assert rows.shape == (2, 2) and rows[:, 0].tolist() == [5.0, 2.0]
    assert np.shares_memory(rows, given[-1])

    assert requests == [(1, 1, 16, True), (2, 1, 5, True), (4, 1, 5, True), (4, 1, 33, True), (2, 2, 6, True)]
    assert host.take() is None, "the host lets go of each result once it is returned"
    for h in (f, c, iq):
        host.destroy(h)


@pytest.mark.filterwarnings("ignore::PendingDeprecationWarning")
def test_allocator_matrix_comes_back_as_a_plain_array_of_the_result_shape(capi, need):
    need(SCI_BLOCK_FIR)
    given = []

    def allocator(y):
        given.append(np.asmatrix(np.zeros((y.rows, y.cols))))
        return given[-1]

    host = Host(capi, allocator=allocator)
    f = host.create(SCI_BLOCK_FIR)
    host.set(f, SCI_TAPS, [1.0, 10.0])
    y = host.proc(f, [1, 1], [1.0, 2.0])
    assert type(y) is np.ndarray and y.shape == (2,) and y.tolist() == [1.0, 12.0]
    assert np.shares_memory(y, given[-1])
    assert host.get(f, SCI_OUTPUT) == 12.0
    host.destroy(f)


MARK = """
def mark():
    ctypes.CDLL(None).fflush(None)
    sys.stdout.write("MARK\\n")
    sys.stdout.flush()
"""

# Buffers for a request of four doubles that the host must not hand to the library: each is
# cut from `guard`, which the handler prints before the process ends.
BAD_BUFFERS = [
    ("too_short", "guard[:3]", "ValueError: allocator: returned 3 elements for code 5 (real vector) of 4 x 1; expected 4"),
    ("too_long", "guard[:5]", "returned 5 elements"),
    ("float32", "np.zeros(4, np.float32)", "TypeError: allocator: returned float32 elements"),
    ("same_bytes_other_dtype", "guard.view(np.int64)[:4]", "returned int64 elements"),
    ("bool_for_doubles", "np.zeros(4, np.bool_)", "returned bool elements"),
    ("big_endian", "np.zeros(4, '>f8')", "returned >f8 elements"),
    ("strided", "guard[::2]", "read-only or non-contiguous"),
    ("read_only", "readonly(guard[:4])", "read-only or non-contiguous"),
    ("an_address", "guard.ctypes.data", "TypeError: allocator: returned int"),
    ("a_list", "[0.0] * 4", "returned list"),
    ("fortran_order", "np.zeros((2, 2), order='F')", "read-only or non-contiguous"),
    # judged by what it is, not by what a subclass says of itself
    ("says_it_has_4_elements", "guard[:1].view(SaysFour)", "ValueError: allocator: returned 1 elements"),
    ("says_it_holds_doubles", "guard.view(np.float32)[:4].view(SaysDoubles)", "TypeError: allocator: returned float32"),
    ("says_immutable_bytes_are_writable", "np.frombuffer(bytes(32)).view(SaysWritable)", "read-only or non-contiguous"),
]


@pytest.mark.parametrize("name,buffer,stderr", BAD_BUFFERS, ids=[b[0] for b in BAD_BUFFERS])
def test_unusable_allocator_buffer_is_refused_and_never_written(child, need, name, buffer, stderr):
    need(SCI_BLOCK_FIR)
    c = child(
        MARK
        + textwrap.dedent(
            f"""
            import os
            guard = np.full(8, -7.0)

            def readonly(a):
                a.flags.writeable = False
                return a

            class SaysFour(np.ndarray):
                size = property(lambda self: 4)

            class SaysDoubles(np.ndarray):
                dtype = property(lambda self: np.dtype(np.float64))

            class Writable:
                c_contiguous = writeable = True

            class SaysWritable(np.ndarray):
                flags = property(lambda self: Writable())

            def handler(text, info, err):
                report_error(text, info, err)
                os.write(1, ("GUARD %r\\n" % guard.tolist()).encode())
                return 0

            host = Host(LIB, allocator=lambda y: {buffer}, handler=handler)
            h = host.create(SCI_BLOCK_FIR)
            host.set(h, SCI_TAPS, [1.0, 2.0, 3.0, 4.0])
            mark()
            host.get(h, SCI_TAPS)
            """
        )
    )
    assert c.aborted, (c.returncode, c.stdout, c.stderr)
    after = c.stdout.split("MARK\n", 1)[1]
    assert c.handler_calls == [("[scipy_alloc_callback] :: null pointer exception ::", 0, 1)]
    assert after.endswith("GUARD %r\n" % ([-7.0] * 8))
    assert stderr in c.stderr


# ---- finding the library and naming the codes


def test_find_library_prefers_the_build_layout_then_searches_below(tmp_path):
    nested = tmp_path / "elsewhere" / "deep" / "libtandrel_capi.so"
    nested.parent.mkdir(parents=True)
    nested.touch()
    assert find_library(str(tmp_path)) == str(nested)
    direct = tmp_path / "hosts" / "python" / "libtandrel_capi.so"
    direct.parent.mkdir(parents=True)
    direct.touch()
    assert find_library(str(tmp_path)) == str(direct)
    with pytest.raises(FileNotFoundError, match="libtandrel_capi.so not found under"):
        find_library(str(tmp_path / "hosts" / "scilab"))


def test_module_names_the_same_codes_as_the_framework_header():
    with open(os.path.join(ROOT, "framework", "codes.h")) as f:
        header = re.sub(r"//[^\n]*", "", f.read())
    declared = {name: int(v) for name, v in re.findall(r"\b((?:VAR|SCI)_[A-Z0-9_]+)\s*=\s*(-?\d+)", header)}
    named = {n: v for n, v in vars(tandrel_host).items() if re.fullmatch(r"(VAR|SCI)_[A-Z0-9_]+", n)}
    assert named == declared


# ---- what the caller's own settings and objects cannot change


@pytest.mark.parametrize("stream", ["stderr", "stdout"])
def test_a_failed_callback_ends_with_the_report_whatever_the_streams_are(child, need, stream):
    # a wrong-size buffer is refused: with no stream to print on, nothing may escape into C either
    need(SCI_BLOCK_FIR)
    c = child(
        f"""
        host = Host(LIB, allocator=lambda y: np.zeros(y.rows * y.cols + 1))
        f = host.create(SCI_BLOCK_FIR)
        host.set(f, SCI_TAPS, [1.0])
        ctypes.CDLL(None).fflush(None)
        sys.{stream} = None
        host.proc(f, [1, 1], [7.0, 8.0])
        """
    )
    assert c.aborted, (c.returncode, c.stdout, c.stderr)
    assert c.handler_calls == [("[scipy_alloc_callback] :: null pointer exception ::", 0, 1)], c.stdout


def test_the_callers_numpy_error_settings_change_no_refusal():
    signalling_nan = np.frombuffer(b"\x01\x00\x80\x7f", np.float32)[0]
    with np.errstate(all="raise"), warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(ValueError, match="is not exactly representable as a double"):
            record([np.longdouble(2) ** -1080])
        var, arr = record(np.array([signalling_nan, 1], np.float32))
        assert var.sci_type == VAR_VEC and np.isnan(arr[0]) and arr[1] == 1.0
        assert record(np.array([signalling_nan], np.complex64), VAR_CVEC)[0].rows == 1
        with pytest.raises(ValueError, match="ce: nan at index 0 is not 0 or 1"):
            clock(np.array([signalling_nan, 1], np.float32))


@pytest.mark.parametrize("value", [np.zeros(1, np.dtype([("x" * 10**6, "f8")])),
                                   np.zeros(1, np.dtype([("f%d" % i, "f8") for i in range(10**4)]))],
                         ids=["long_field_name", "many_fields"])
def test_a_record_dtype_is_named_briefly(value):
    for send in (lambda: record(value), lambda: record([value, value]), lambda: c_int(value, "code")):
        with pytest.raises(TypeError) as raised:
            send()
        assert len(str(raised.value)) < 400, str(raised.value)[:400]


def test_a_block_made_by_create_cannot_be_moved_to_another_block_or_host(capi, need):
    need(SCI_BLOCK_FIR)
    host, other = Host(capi), Host(capi)
    f, g = host.create(SCI_BLOCK_FIR), host.create(SCI_BLOCK_FIR)
    for move in (lambda: f.__init__(f.address, other, SCI_BLOCK_FIR), lambda: setattr(f, "_host", other),
                 lambda: setattr(f, "_address", g.address), lambda: f.__init__(g.address, host, SCI_BLOCK_FIR)):
        with pytest.raises(AttributeError, match="a Block made by create cannot be changed"):
            move()
    with pytest.raises(ValueError, match="another Host created it"):
        other.get(f, SCI_TYPE)
    host.set(f, SCI_TAPS, [2.0])
    assert host.proc(f, [1], [3.0]).tolist() == [6.0]
    host.destroy(f)
    host.destroy(g)
    assert f.address is None and g.address is None


class ItemsByIndex:
    """Has items by index and a length, as numpy reads a sequence, without being a registered one."""

    def __init__(self, items):
        self.items = items

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


class KeyedItems(ItemsByIndex, collections.abc.Mapping):
    def __iter__(self):
        return iter(range(len(self.items)))


def test_what_numpy_reads_as_a_sequence_is_one_and_a_mapping_is_none():
    var, arr = record(ItemsByIndex([1.5, [2.5][0]]))
    assert (var.sci_type, arr.tolist()) == (VAR_VEC, [1.5, 2.5])
    assert record([ItemsByIndex([1, 2]), (3, 4)])[1].tolist() == [[1, 2], [3, 4]]
    with pytest.raises(TypeError, match="got KeyedItems"):
        record(KeyedItems([1.5]))


@pytest.mark.parametrize("code", [ctypes.c_int(SCI_BLOCK_FIR), np.array(SCI_BLOCK_FIR, ">i2"), (ctypes.c_int8 * 1)(1)],
                         ids=["ctypes_int", "0d_big_endian", "ctypes_array_of_one"])
def test_a_code_is_read_as_numpy_holds_it(capi, need, code):
    need(SCI_BLOCK_FIR)
    host = Host(capi)
    if isinstance(code, ctypes.Array):  # numpy holds it as a vector: no code
        with pytest.raises(TypeError, match="block_type: expected an integer"):
            host.create(code)
        return
    f = host.create(code)
    assert host.get(f, SCI_TYPE) == SCI_BLOCK_FIR
    host.destroy(f)


def test_init_is_true_or_false_never_an_object_tested_for_truth(capi):
    with pytest.raises(TypeError, match=r"^init: expected True or False, got ndarray <ndarray of shape \(2,\)"):
        Host(capi, init=np.array([1, 1]))
    assert Host(capi, init=0).init_result is None


@pytest.mark.parametrize("call", [lambda h: h.get(None, 2**40), lambda h: h.exec(None, 2**40),
                                  lambda h: h.set(None, 2**40, NeverRead()), lambda h: h.gen(None, NeverRead())],
                         ids=["get", "exec", "set", "gen"])
def test_the_handle_is_refused_first(capi, call):
    with pytest.raises(TypeError, match="^h: expected a block handle"):
        call(Host(capi))
