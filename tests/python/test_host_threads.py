"""Several Hosts on one library, loaded by different paths to its file, and several threads on one
Host or on two: each Host and each thread gets the results of its own calls, through the Host's
methods as through the raw exports and take(); a block is refused by every Host but its own, and
nothing of such a call reaches the library.

The threads run in a child process: a result handed to the wrong caller may end the process."""

import ctypes
import os
import sys
import threading
import time

import numpy as np
import pytest
from tandrel_host import (
    SCI_BLOCK_AMP,
    SCI_BLOCK_COUNTER,
    SCI_BLOCK_FIR,
    SCI_GAIN,
    SCI_OFFSET,
    SCI_OUTPUT,
    SCI_PARAM_N,
    SCI_RESET,
    SCI_STATE,
    SCI_TAPS,
    VAR_BVEC,
    VAR_DOUBLE,
    VAR_VEC,
    Host,
    clock_record,
    record,
)

HERE = os.path.dirname(os.path.abspath(__file__))


def library_paths(capi, directory):
    """Three paths to the one library file: as given, through a symbolic link in directory, and
    through build/../build."""
    link = os.path.join(directory, "libtandrel_capi.so")
    if not os.path.lexists(link):
        os.symlink(capi, link)
    build = os.path.dirname(os.path.dirname(os.path.dirname(capi)))
    dotted = os.path.join(build, "..", os.path.basename(build), "hosts", "python", "libtandrel_capi.so")
    return [capi, link, dotted]


def allocating_into(asked):
    """An allocator that notes each request (rows, cols, code) in asked."""
    dtypes = {VAR_DOUBLE: np.float64, VAR_VEC: np.float64, VAR_BVEC: np.uint8}

    def allocate(y):
        asked.append((y.rows, y.cols, y.sci_type))
        return np.zeros(y.rows * y.cols, dtypes[y.sci_type])

    return allocate


# ---- what the blocks answer, as the block reference gives it


class Amp:
    """amp: gain times x plus offset on an enabled clock; the held output (0 on a new block) elsewhere."""

    def __init__(self, gain, offset):
        self.gain, self.offset, self.held = gain, offset, 0.0

    def proc(self, ce, x):
        out = []
        for enabled, v in zip(ce, x):
            if enabled:
                self.held = self.gain * v + self.offset
            out.append(self.held)
        return np.array(out, np.float64)


class Counter:
    """counter: 1 on the enabled clock where the count reaches N (and wraps to 0), else 0."""

    def __init__(self, n):
        self.n, self.count = n, 0

    def gen(self, ce):
        out = []
        for enabled in ce:
            wrapped = False
            if enabled:
                self.count += 1
                wrapped = self.count == self.n
                self.count %= self.n
            out.append(wrapped)
        return np.array(out, bool)


def _same(got, want):
    return type(got) is np.ndarray and got.dtype == want.dtype and got.shape == want.shape and (got == want).all()


# ---- Hosts side by side


def test_hosts_loaded_by_other_paths_to_one_file_each_get_their_own_results(capi, tmp_path):
    asked = [[], [], []]
    hosts = [Host(path, allocator=allocating_into(a)) for path, a in zip(library_paths(capi, str(tmp_path)), asked)]
    blocks = [host.create(SCI_BLOCK_AMP) for host in hosts]
    models = [Amp(k + 2.0, 100.0 * k) for k in range(3)]
    try:
        for host, h, model in zip(hosts, blocks, models):
            host.set(h, SCI_GAIN, model.gain)
            host.set(h, SCI_OFFSET, model.offset)
        for step in range(3):  # the Hosts' calls interleaved
            ce = [1, 0, 1, step % 2]
            x = np.arange(4.0) + 10 * step
            for k, (host, h, model) in enumerate(zip(hosts, blocks, models)):
                got, want = host.proc(h, ce, x), model.proc(ce, x)
                assert _same(got, want), "Host %d, step %d: %r; expected %r" % (k, step, got, want)
                assert host.get(h, SCI_GAIN) == model.gain
                # and through the raw exports, the result taken
                c_var, c_arr = clock_record([1])
                x_var, x_arr = record(np.array([1.0]))
                host.lib.scipy_proc(h, ctypes.byref(c_var), ctypes.byref(x_var))
                taken = host.take()
                want = model.proc([1], [1.0])
                assert (taken.rows, taken.cols, taken.sci_type) == (1, 1, VAR_VEC)
                assert (taken.buffer == want).all(), "Host %d, raw: %r; expected %r" % (k, taken.buffer, want)
                assert host.take() is None
        for k, a in enumerate(asked):  # each allocator was asked for its own Host's results only
            assert a == [(4, 1, VAR_VEC), (1, 1, VAR_DOUBLE), (1, 1, VAR_VEC)] * 3, "Host %d: %r" % (k, a)
    finally:
        for host, h in zip(hosts, blocks):
            host.destroy(h)


# (what, call(other Host, the own Host's blocks))
FOREIGN_CALLS = [
    ("set", lambda host, b: host.set(b["fir"], SCI_OUTPUT, 5.0)),
    ("get", lambda host, b: host.get(b["fir"], SCI_OUTPUT)),
    ("proc", lambda host, b: host.proc(b["fir"], [1], [9.0])),
    ("exec", lambda host, b: host.exec(b["fir"], SCI_RESET)),
    ("gen", lambda host, b: host.gen(b["counter"], [1, 1, 1])),
    ("destroy", lambda host, b: host.destroy(b["fir"])),
]


@pytest.mark.parametrize("what,call", FOREIGN_CALLS, ids=[c[0] for c in FOREIGN_CALLS])
def test_a_block_sent_to_another_host_is_refused_and_works_on_in_its_own(capi, tmp_path, what, call):
    own_asked, other_asked = [], []
    own = Host(capi, allocator=allocating_into(own_asked))
    other = Host(library_paths(capi, str(tmp_path))[1], allocator=allocating_into(other_asked))
    blocks = {"fir": own.create(SCI_BLOCK_FIR), "counter": own.create(SCI_BLOCK_COUNTER)}
    try:
        own.set(blocks["fir"], SCI_TAPS, [1.0, 0.5])
        own.proc(blocks["fir"], [1], [4.0])  # held output 4, delay line [4, 0]
        own.gen(blocks["counter"], [1])  # count 1 of N = 2
        with pytest.raises(ValueError, match="another Host created it"):
            call(other, blocks)
        assert other_asked == [], "%s: the other Host's call reached the library: %r" % (what, other_asked)
        # the block is as it was, and works on in its own Host
        assert own.get(blocks["fir"], SCI_OUTPUT) == 4.0
        assert list(own.get(blocks["fir"], SCI_STATE)) == [4.0, 0.0]
        assert list(own.proc(blocks["fir"], [0, 1], [7.0, 2.0])) == [4.0, 4.0]
        assert list(own.gen(blocks["counter"], [1, 1])) == [True, False]
    finally:
        for h in blocks.values():
            own.destroy(h)


# ---- threads


def _thread_calls(host, k, steps, failures, start):
    """Thread k's calls on its own amp and counter, once every thread is ready: through the Host's
    methods and through the raw exports followed by take(), each answer checked against the
    block's model."""
    rng = np.random.default_rng(k)
    amp, counter = host.create(SCI_BLOCK_AMP), host.create(SCI_BLOCK_COUNTER)
    model, count = Amp(k + 1.0, 1000.0 * k), Counter(k + 2)  # no two threads' answers alike
    try:
        host.set(amp, SCI_GAIN, model.gain)
        host.set(amp, SCI_OFFSET, model.offset)
        host.set(counter, SCI_PARAM_N, count.n)
        start.wait(timeout=60)
        for step in range(steps):
            n = int(rng.integers(0, 6))
            ce, x = rng.integers(0, 2, n).astype(bool), rng.uniform(-1, 1, n)
            checks = [
                ("proc", host.proc(amp, ce, x), model.proc(ce, x)),
                ("gen", host.gen(counter, ce), count.gen(ce)),
                ("get", host.get(amp, SCI_GAIN), model.gain),
            ]
            c_var, c_arr = clock_record(ce)
            x_var, x_arr = record(x)
            # other threads may run between a raw call and its take()
            host.lib.scipy_proc(amp, ctypes.byref(c_var), ctypes.byref(x_var))
            time.sleep(0)
            checks.append(("raw proc", host.take(), (n, 1, VAR_VEC, model.proc(ce, x))))
            host.lib.scipy_gen(counter, ctypes.byref(c_var))
            time.sleep(0)
            checks.append(("raw gen", host.take(), (n, 1, VAR_BVEC, count.gen(ce))))
            host.lib.scipy_get(amp, SCI_GAIN)
            time.sleep(0)
            checks.append(("raw get", host.take(), (1, 1, VAR_DOUBLE, np.array([model.gain]))))
            checks.append(("take after take", host.take(), None))
            for what, got, want in checks:
                if isinstance(want, tuple):  # an Allocation
                    ok = got is not None and (got.rows, got.cols, got.sci_type) == want[:3] and (
                        got.buffer.shape == want[3].shape and (got.buffer == want[3]).all())
                elif isinstance(want, np.ndarray):
                    ok = _same(got, want)
                else:  # a Python number of the result's type, or nothing left to take
                    ok = got is None if want is None else type(got) is type(want) and got == want
                if not ok:
                    failures.append("thread %d, step %d, %s: %r; expected %r" % (k, step, what, got, want))
    finally:
        host.destroy(amp)
        host.destroy(counter)


def run_threads(capi, directory, threads, hosts, steps=60):
    """threads threads, thread k on Host k % hosts (each on a path of its own to the library, and
    with an allocator of its own where there are several); each thread's calls interleave with
    the others' as often as the interpreter lets them. Raises AssertionError naming every wrong
    answer."""
    asked = [[] for _ in range(hosts)]
    on = [Host(path, allocator=allocating_into(a) if hosts > 1 else None)
          for path, a in zip(library_paths(capi, directory), asked)]
    failures = []
    start = threading.Barrier(threads)

    def run(k):
        try:
            _thread_calls(on[k % len(on)], k, steps, failures, start)
        except BaseException as e:  # noqa: B902 (reported below, whatever it is)
            failures.append("thread %d raised %s: %s" % (k, type(e).__name__, e))

    switching = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)  # threads take turns as often as they can
    try:
        workers = [threading.Thread(target=run, args=(k,)) for k in range(threads)]
        for w in workers:
            w.start()
        for w in workers:
            w.join(timeout=120)
    finally:
        sys.setswitchinterval(switching)
    assert not any(w.is_alive() for w in workers), "a thread did not finish"
    assert not failures, "%d wrong answers:\n%s" % (len(failures), "\n".join(failures[:20]))
    if hosts > 1:  # each allocator served its own Host's threads, six results a step each
        for j, a in enumerate(asked):
            mine = len(range(j, threads, hosts))
            codes = sorted(code for _, _, code in a)
            want = sorted([VAR_VEC, VAR_BVEC, VAR_DOUBLE] * 2 * steps * mine)
            assert codes == want, "Host %d's allocator: %d requests for %d threads" % (j, len(a), mine)


@pytest.mark.parametrize("threads,hosts", [(4, 1), (8, 1), (6, 2), (6, 3)],
                         ids=["4 threads, one Host", "8 threads, one Host", "6 threads, two Hosts",
                              "6 threads, three Hosts"])
def test_threads_each_get_exactly_their_own_results(child, tmp_path, threads, hosts):
    c = child("sys.path.insert(0, %r)\n"
              "import test_host_threads\n"
              "test_host_threads.run_threads(LIB, %r, %d, %d)\n"
              "sys.stdout.flush()\n"
              "print('ALL ANSWERED')\n" % (HERE, str(tmp_path), threads, hosts))
    assert c.returncode == 0 and "ALL ANSWERED" in c.stdout, (c.returncode, c.stderr[-4000:])
