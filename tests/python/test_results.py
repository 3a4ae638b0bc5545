"""Blocks driven from Python: results land in the allocator's buffers in the Python layout."""

import ctypes
import math
import os
import subprocess
import sys

import numpy as np
import pytest
from tandrel_host import (
    SCI_BLOCK_COUNTER,
    SCI_BLOCK_FIR,
    SCI_BLOCK_FIR_X,
    SCI_BLOCK_IQ2AP,
    SCI_OUTPUT,
    SCI_PARAM_N,
    SCI_STATE,
    SCI_TAPS,
    SCI_TYPE,
    VAR_BMAT,
    VAR_BVEC,
    VAR_MAT,
    VAR_VEC,
    PyVar,
    family,
    record,
)

libc = ctypes.CDLL(None)


def only_new_allocation(host, before):
    assert len(host.allocations) == before + 1, "one allocator call per result"
    a = host.allocations[-1]
    assert a.p_var, "the allocator sees the library's result value"
    return a


# (needed block, setup on handle h, call giving the result, rows, cols, code, expected raw bytes)
LAYOUT_CASES = [
    (
        "real_scalar",
        SCI_BLOCK_FIR,
        lambda host, h: host.set(h, SCI_OUTPUT, 2.5),
        lambda host, h: host.get(h, SCI_OUTPUT),
        (1, 1, 4),
        np.array([2.5]).tobytes(),
    ),
    (
        "int_scalar",
        SCI_BLOCK_FIR,
        lambda host, h: None,
        lambda host, h: host.get(h, SCI_TYPE),
        (1, 1, 16),
        np.array([1], dtype="<i4").tobytes(),
    ),
    (
        "real_vector",
        SCI_BLOCK_FIR,
        lambda host, h: host.set(h, SCI_TAPS, [1.0, 10.0]),
        lambda host, h: host.proc(h, [1, 1, 0, 1], [1.0, 2.0, 99.0, 3.0]),
        (4, 1, 5),
        np.array([1.0, 12.0, 12.0, 23.0]).tobytes(),
    ),
    (
        # the allocator is still asked, for no element, and nothing is written
        "empty_vector",
        SCI_BLOCK_FIR,
        lambda host, h: host.set(h, SCI_TAPS, [1.0]),
        lambda host, h: host.proc(h, [], []),
        (0, 1, 5),
        b"",
    ),
    (
        "complex_scalar_as_a_pair",
        SCI_BLOCK_FIR_X,
        lambda host, h: host.set(h, SCI_OUTPUT, 1.5 - 2.0j),
        lambda host, h: host.get(h, SCI_OUTPUT),
        (1, 1, 12),
        np.array([1.5, -2.0]).tobytes(),
    ),
    (
        "complex_vector_interleaved",
        SCI_BLOCK_FIR_X,
        lambda host, h: host.set(h, SCI_TAPS, np.array([1j])),
        lambda host, h: host.proc(h, [1, 1], np.array([1 + 2j, 3 - 1j])),
        (2, 1, 13),
        np.array([-2.0, 1.0, 1.0, 3.0]).tobytes(),
    ),
    (
        "booleans_as_bytes",
        SCI_BLOCK_COUNTER,
        lambda host, h: None,
        lambda host, h: host.gen(h, [1, 1, 1, 1, 1]),
        (5, 1, 33),
        bytes([0, 1, 0, 1, 0]),
    ),
    (
        # rows [|x|, arg x]: a column-major copy would interleave magnitudes and phases
        "real_matrix_row_by_row",
        SCI_BLOCK_IQ2AP,
        lambda host, h: None,
        lambda host, h: host.proc(h, [1, 1, 1], np.array([3 + 4j, -1 + 0j, 0j])),
        (3, 2, 6),
        np.array([5.0, math.atan2(4, 3), 1.0, math.pi, 0.0, 0.0]).tobytes(),
    ),
]


@pytest.mark.parametrize("name,block,setup,call,shape,raw", LAYOUT_CASES, ids=[c[0] for c in LAYOUT_CASES])
def test_result_lands_in_the_allocator_buffer(host, need, name, block, setup, call, shape, raw):
    need(block)
    h = host.create(block)
    setup(host, h)
    before = len(host.allocations)
    result = call(host, h)
    a = only_new_allocation(host, before)
    assert (a.rows, a.cols, a.sci_type) == shape
    assert a.buffer.tobytes() == raw
    if a.sci_type == VAR_MAT:
        assert result.shape == (a.rows, a.cols)
    # a vector or matrix result is an array of its family's type: booleans as bools, not bytes
    if a.sci_type not in (4, 12, 16, 32):
        assert result.dtype == {4: np.float64, 12: np.complex128, 16: np.int32, 32: np.bool_}[family(a.sci_type)]
        # the caller's own: writable, and no later call writes into it
        assert result.flags.writeable
        kept = result.copy()
        result[...] = result
        call(host, h)
        assert result.tobytes() == kept.tobytes()
    host.destroy(h)


def test_inputs_are_read_in_row_major_storage_order(host, need):
    need(SCI_BLOCK_FIR)
    h = host.create(SCI_BLOCK_FIR)
    m = np.array([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]])
    # A vector code takes rows*cols elements in storage order, whatever the shape (a record
    # the host module refuses to make, so it is made here).
    host.lib.scipy_set(h, SCI_TAPS, ctypes.byref(PyVar(m.ctypes.data, 2, 3, VAR_VEC, None)))
    assert host.get(h, SCI_TAPS).tolist() == [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]
    # A one-row matrix reads as its row.
    host.set(h, SCI_TAPS, m[:1], code=VAR_MAT)
    assert host.get(h, SCI_TAPS).tolist() == [1.0, 2.0, 3.0]
    host.destroy(h)


def test_create_and_destroy_print_the_handle_at_full_width(host, need, capfd):
    need(SCI_BLOCK_FIR)
    # Lines of earlier calls may still sit in C's stdio buffer (a pipe or a file is not
    # line-buffered): push them out and drop them, so that only this call's lines are read.
    libc.fflush(None)
    capfd.readouterr()
    h = host.create(SCI_BLOCK_FIR)
    address = h.address
    host.destroy(h)
    libc.fflush(None)
    out = capfd.readouterr().out
    assert out == (
        "[scipy_create] ..................... \r\n"
        "sci_type = 1 p_sci = 0x%X \r\n"
        "[scipy_create] +++++++++++++++++++++ \r\n"
        "[scipy_destroy] ..................... \r\n"
        "[scipy_destroy] +++++++++++++++++++++ \r\n" % address
    )


def stream(n, seed):
    rng = np.random.default_rng(seed)
    x = rng.standard_normal(n)
    ce = rng.random(n) < 0.7
    cuts = sorted(rng.choice(np.arange(1, n), size=6, replace=False).tolist())
    return x, ce, [0] + cuts + [n]


def test_fir_driven_chunk_by_chunk_matches_one_call(host, need):
    need(SCI_BLOCK_FIR)
    taps = np.random.default_rng(1).standard_normal(9)
    x, ce, cuts = stream(400, 2)

    def fresh():
        h = host.create(SCI_BLOCK_FIR)
        host.set(h, SCI_TAPS, taps)
        return h

    whole = fresh()
    y_whole = host.proc(whole, ce, x).copy()
    chunked = fresh()
    y_chunks = np.concatenate([host.proc(chunked, ce[a:b], x[a:b]).copy() for a, b in zip(cuts, cuts[1:])])
    assert y_chunks.tobytes() == y_whole.tobytes()
    assert host.get(chunked, SCI_STATE).tolist() == host.get(whole, SCI_STATE).tolist()
    assert host.get(chunked, SCI_OUTPUT) == host.get(whole, SCI_OUTPUT)

    # with every clock enabled the filter is a plain convolution
    every = fresh()
    assert np.allclose(host.proc(every, np.ones(len(x)), x), np.convolve(x, taps)[: len(x)])
    for h in (whole, chunked, every):
        host.destroy(h)


def test_counter_driven_chunk_by_chunk_matches_one_call(host, need):
    need(SCI_BLOCK_COUNTER)
    _, ce, cuts = stream(200, 3)

    def fresh():
        h = host.create(SCI_BLOCK_COUNTER)
        host.set(h, SCI_PARAM_N, 3)
        return h

    whole, chunked = fresh(), fresh()
    y_whole = host.gen(whole, ce).copy()
    y_chunks = np.concatenate([host.gen(chunked, ce[a:b]).copy() for a, b in zip(cuts, cuts[1:])])
    assert y_chunks.tolist() == y_whole.tolist()
    # one wrap every third enabled clock
    assert int(y_whole.sum()) == int(ce.sum()) // 3
    assert host.get(chunked, SCI_STATE) == host.get(whole, SCI_STATE)
    host.destroy(whole)
    host.destroy(chunked)


def test_fir_tone_example_runs_as_the_demo_runs_it(build_dir, need):
    need(SCI_BLOCK_FIR)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    proc = subprocess.run(
        [sys.executable, os.path.join("examples", "fir_tone.py"), build_dir],
        cwd=root, capture_output=True, text=True, timeout=120,
    )
    assert proc.returncode == 0, proc.stdout + proc.stderr
    summary = proc.stdout[proc.stdout.index("fir_tone:"):]
    assert "63-tap low-pass" in summary
    assert "chunked output identical to one call: yes" in summary


def test_reset_through_exec_clears_the_delay_line_and_the_held_output(host, need):
    need(SCI_BLOCK_FIR)
    h = host.create(SCI_BLOCK_FIR)
    host.set(h, SCI_TAPS, [1.0, 2.0])
    assert host.proc(h, [1, 1], [1.0, 1.0]).tolist() == [1.0, 3.0]
    assert host.get(h, SCI_STATE).tolist() == [1.0, 1.0]
    host.exec(h, 1)  # SCI_RESET, as the host spells it
    assert host.get(h, SCI_STATE).tolist() == [0.0, 0.0]
    assert host.get(h, SCI_OUTPUT) == 0.0
    assert host.get(h, SCI_TAPS).tolist() == [1.0, 2.0]
    # a disabled clock repeats the held output: 0 after the reset, not the 3 before it
    assert host.proc(h, [0], [5.0]).tolist() == [0.0]
    host.destroy(h)


def test_clock_enable_may_come_as_a_boolean_matrix(host, need):
    need(SCI_BLOCK_COUNTER, SCI_BLOCK_FIR)
    c = host.create(SCI_BLOCK_COUNTER)
    host.set(c, SCI_PARAM_N, 2)
    ce, keep = record(np.array([[1], [1], [0], [1], [1]], dtype=bool), VAR_BMAT)
    host.lib.scipy_gen(c, ctypes.byref(ce))
    a = host.allocations[-1]
    assert (a.rows, a.cols, a.sci_type) == (5, 1, VAR_BVEC)
    assert a.buffer.tolist() == [0, 1, 0, 0, 1]
    host.destroy(c)

    f = host.create(SCI_BLOCK_FIR)
    host.set(f, SCI_TAPS, [1.0, 10.0])
    ce, keep = record(np.array([[1, 1, 0, 1]], dtype=bool), VAR_BMAT)
    x, x_keep = record([1.0, 2.0, 99.0, 3.0])
    host.lib.scipy_proc(f, ctypes.byref(ce), ctypes.byref(x))
    assert host.allocations[-1].buffer.tolist() == [1.0, 12.0, 12.0, 23.0]
    host.destroy(f)
