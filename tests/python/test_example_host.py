"""The example host: what users copy to drive the library from Python."""

import gc
import tracemalloc
import weakref

import numpy as np
from tandrel_host import SCI_BLOCK_FIR, SCI_TAPS, Host

SCI_BLOCK_FIR_UP = 15


def test_a_long_stream_keeps_the_host_memory_flat(capi, need):
    need(SCI_BLOCK_FIR)
    host = Host(capi)
    h = host.create(SCI_BLOCK_FIR)
    host.set(h, SCI_TAPS, [1.0, 1.0])
    ce, x = np.ones(256, dtype=bool), np.ones(256)

    first = host.proc(h, ce, x)
    kept = first.copy()
    for _ in range(100):  # warm-up: interpreter and ctypes caches
        host.proc(h, ce, x)
    # a result the caller keeps is its own: later calls do not write over it
    assert first.tobytes() == kept.tobytes()
    gone = weakref.ref(first)
    del first
    gc.collect()
    assert gone() is None, "the host still holds a result its caller dropped"

    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        for _ in range(10_000):
            host.proc(h, ce, x)
        gc.collect()
        grown = tracemalloc.get_traced_memory()[0] - before
    finally:
        tracemalloc.stop()
    host.destroy(h)
    # each result is 2 KiB: keeping them would take 20 MB
    assert grown < 64 * 1024, f"{grown} bytes kept after 10^4 calls"


def test_a_two_column_clock_enable_reaches_the_block_as_a_matrix(host):
    h = host.create(SCI_BLOCK_FIR_UP)
    host.set(h, SCI_TAPS, [1.0, 1.0])
    # input clock, output clock: each sample held for two output rows; the 9s are never read
    ceio = [[1, 1], [0, 1], [1, 1], [0, 1]]
    assert host.proc(h, ceio, [2.0, 9.0, 3.0, 9.0]).tolist() == [2.0, 2.0, 3.0, 3.0]
    host.destroy(h)
