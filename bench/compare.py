"""Blocks driven through libtandrel_capi from Python, side by side with numpy and scipy.

Usage: /usr/bin/python3 bench/compare.py BUILD_DIR [HOST_MODULE_DIR]

The first table times one call on a whole stream (all clocks enabled), best of several runs,
with the inputs prepared beforehand as a streaming host keeps them, and compares it with what a
user would otherwise run on the same data. The second times what a simulation loop pays per
call through the host module's proc, against scipy's lfilter carrying its state in zi, and
prints each ratio beside its goal. HOST_MODULE_DIR takes tandrel_host.py from elsewhere, to
compare another version of it.
"""

import ctypes
import os
import sys
import time

import numpy as np
import scipy.signal

HOST_DIR = sys.argv[2] if len(sys.argv) == 3 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                                 "hosts", "python")
sys.path.insert(0, HOST_DIR)
import tandrel_host as th  # noqa: E402

SCI_SIZE, SCI_TAPS, SCI_GAIN, SCI_OFFSET = 1, 4, 21, 22
SCI_COFDM_NFFT, SCI_COFDM_CP = 30, 31
AMP, FIR, QAM_DEM, SRC, COFDM_MOD = 17, 1, 8, 30, 33


def best_time(fn, repeats=7):
    fn()  # warm up: first-touch page faults and plan making are not the steady state
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best


# numpy element type of each value code's family.
DTYPES = {th.VAR_DOUBLE: np.float64, th.VAR_COMPLEX: np.complex128, th.VAR_INT: np.int32, th.VAR_BOOL: np.uint8}


class Bench:
    def __init__(self, build_dir):
        self.allocations = []
        self.host = th.Host(th.find_library(build_dir), allocator=self._allocate)
        self.lib = self.host.lib
        # Terse: the library prints a trace line per create and destroy.

    def _allocate(self, y):
        """Result buffers as a streaming host makes them: uninitialised, since the library
        writes every element (numpy's own results are not zeroed first either)."""
        buffer = np.empty(y.rows * y.cols, dtype=DTYPES[th.family(y.sci_type)])
        self.allocations.append(th.Allocation(y.rows, y.cols, y.sci_type, y.p_var, buffer))
        return buffer

    def block(self, block_type, settings):
        h = self.host.create(block_type)
        for param, value in settings:
            self.host.set(h, param, value)
        return h

    def proc_call(self, h, ce, x, code=None):
        """A timed call: the records are built once, the allocator's buffers are dropped after."""
        ce_var, ce_keep = th.record(th.clock(ce), th.VAR_BVEC)
        x_var, x_keep = th.record(x, code)
        allocations = self.allocations

        def call():
            self.lib.scipy_proc(h, ctypes.byref(ce_var), ctypes.byref(x_var))
            allocations.clear()

        call.keep = (ce_keep, x_keep)
        return call


def rate(n, seconds):
    return n / seconds / 1e6


def per_call(fns, calls, rounds=15):
    """Best time per call of each of fns, calls calls at a time; the rounds take turns, so that
    a machine busy with other work slows all of them alike."""
    best = [float("inf")] * len(fns)
    for fn in fns:
        for _ in range(calls // 10 + 1):
            fn()
    for _ in range(rounds):
        for i, fn in enumerate(fns):
            t0 = time.perf_counter()
            for _ in range(calls):
                fn()
            best[i] = min(best[i], (time.perf_counter() - t0) / calls)
    return best


def host_call_rows(build_dir, rng):
    """A 64-tap FIR through host.proc, as a simulation loop drives it, against lfilter with zi."""
    host = th.Host(th.find_library(build_dir))
    taps = rng.uniform(-1, 1, 64)
    h = host.create(FIR)
    host.set(h, SCI_TAPS, taps)
    zi = np.zeros(len(taps) - 1)
    one_ce, one_x = np.ones(1, dtype=bool), np.ones(1)
    many_ce, many_x = np.ones(1024, dtype=bool), rng.uniform(-1, 1, 1024)
    cases = [
        ("1 sample, arrays of the block's own dtype", lambda: host.proc(h, one_ce, one_x),
         lambda: scipy.signal.lfilter(taps, [1.0], one_x, zi=zi), 0.30),
        ("1 sample, lists [1] and [1.0]", lambda: host.proc(h, [1], [1.0]),
         lambda: scipy.signal.lfilter(taps, [1.0], one_x, zi=zi), 0.40),
        ("1024 samples, arrays", lambda: host.proc(h, many_ce, many_x),
         lambda: scipy.signal.lfilter(taps, [1.0], many_x, zi=zi), 0.25),
    ]
    rows = []
    for name, ours, peer, goal in cases:
        calls = 2000 if "1024" not in name else 500
        mine, theirs = per_call([ours, peer], calls)
        rows.append((name, mine * 1e6, theirs * 1e6, mine / theirs, goal))
    host.destroy(h)
    return rows


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    b = Bench(sys.argv[1])
    rng = np.random.default_rng(1)
    rows = []

    n = 10**6
    x = rng.uniform(-1, 1, n)
    ce = np.ones(n, dtype=bool)
    h = b.block(AMP, [(SCI_GAIN, 2.0), (SCI_OFFSET, 0.5)])
    ours = best_time(b.proc_call(h, ce, x))
    peer = best_time(lambda: 2.0 * x + 0.5)
    rows.append(("amp, real, 10^6", rate(n, ours), "numpy a*x+b", rate(n, peer), "M samples/s"))

    for taps in (8, 64, 256):
        t = rng.uniform(-1, 1, taps)
        h = b.block(FIR, [(SCI_TAPS, t)])
        ours = best_time(b.proc_call(h, ce, x), repeats=3)
        peer = best_time(lambda: scipy.signal.lfilter(t, [1.0], x), repeats=3)
        rows.append(("fir, %d taps, 10^6" % taps, rate(n, ours), "scipy.signal.lfilter", rate(n, peer), "M samples/s"))

    nfft, cp, nrows = 256, 16, 2000
    carriers = rng.uniform(-1, 1, (nrows, nfft)) + 1j * rng.uniform(-1, 1, (nrows, nfft))
    h = b.block(COFDM_MOD, [(SCI_COFDM_NFFT, nfft), (SCI_COFDM_CP, cp)])
    ours = best_time(b.proc_call(h, np.ones(nrows, dtype=bool), carriers))
    peer = best_time(lambda: np.fft.ifft(carriers, axis=1))
    rows.append(("cofdm_mod, NFFT 256 CP 16, 2000 rows", nrows / ours / 1e3, "numpy.fft.ifft over the rows",
                 nrows / peer / 1e3, "k rows/s"))

    m = 2 * 10**5
    points = rng.uniform(-3, 3, m) + 1j * rng.uniform(-3, 3, m)
    h = b.block(QAM_DEM, [(SCI_SIZE, 16)])
    ours = best_time(b.proc_call(h, np.ones(m, dtype=bool), points))
    rows.append(("qam_dem, 16, 2x10^5", rate(m, ours), "", None, "M samples/s"))

    xt = np.column_stack([rng.uniform(-1, 1, m), (np.arange(m) % 4) * 0.25])
    h = b.block(SRC, [(SCI_SIZE, 8)])
    ceio = np.ones((m, 2), dtype=bool)
    ce_var, ce_keep = th.record(ceio, th.VAR_BMAT)
    x_var, x_keep = th.record(xt)

    def src_call():
        b.lib.scipy_proc(h, ctypes.byref(ce_var), ctypes.byref(x_var))
        b.allocations.clear()

    ours = best_time(src_call, repeats=3)
    rows.append(("src, 8, 2x10^5", rate(m, ours), "", None, "M samples/s"))

    sys.stdout.flush()
    print()
    print("| work | this library | peer | peer rate | ratio | unit |")
    print("|---|---|---|---|---|---|")
    for work, mine, peer_name, theirs, unit in rows:
        if theirs is None:
            print("| %s | %.3g | | | | %s |" % (work, mine, unit))
        else:
            print("| %s | %.3g | %s | %.3g | %.2f | %s |" % (work, mine, peer_name, theirs, mine / theirs, unit))

    calls = host_call_rows(sys.argv[1], rng)
    sys.stdout.flush()
    print()
    print("Per call through host.proc, a 64-tap fir beside scipy.signal.lfilter with zi (host module: %s)"
          % os.path.abspath(th.__file__))
    print()
    print("| call | host.proc (us) | lfilter (us) | ratio | goal |")
    print("|---|---|---|---|---|")
    for name, mine, theirs, ratio, goal in calls:
        print("| %s | %.2f | %.2f | %.2f | at most %.2f: %s |"
              % (name, mine, theirs, ratio, goal, "met" if ratio <= goal else "MISSED"))


if __name__ == "__main__":
    main()
