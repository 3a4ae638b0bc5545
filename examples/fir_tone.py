"""A noisy tone through a low-pass FIR filter driven through libtandrel_capi.so.

Usage: /usr/bin/python3 examples/fir_tone.py BUILD_DIR
"""

import ctypes
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts", "python"))
from tandrel_host import SCI_BLOCK_FIR, SCI_SIZE, SCI_TAPS, Host, find_library  # noqa: E402

N = 4096
CHUNK = 512
TONE = 0.03  # cycles per sample
CUTOFF = 0.06
NTAPS = 63


def lowpass(ntaps, cutoff):
    n = np.arange(ntaps) - (ntaps - 1) / 2
    taps = 2 * cutoff * np.sinc(2 * cutoff * n) * np.hamming(ntaps)
    return taps / taps.sum()


def tone_fit(y, start):
    """Amplitude of the tone in y[start:] and the power of what is left."""
    n = np.arange(start, len(y))
    basis = np.column_stack([np.cos(2 * np.pi * TONE * n), np.sin(2 * np.pi * TONE * n)])
    coef, *_ = np.linalg.lstsq(basis, y[start:], rcond=None)
    residual = y[start:] - basis @ coef
    return float(np.hypot(*coef)), float(np.mean(residual**2))


def snr_db(amplitude, noise_power):
    return 10 * np.log10(amplitude**2 / 2 / noise_power)


def main(build_dir):
    host = Host(find_library(build_dir))
    rng = np.random.default_rng(7)
    n = np.arange(N)
    x = np.cos(2 * np.pi * TONE * n + 0.4) + rng.standard_normal(N)
    taps = lowpass(NTAPS, CUTOFF)

    chunked, whole = host.create(SCI_BLOCK_FIR), host.create(SCI_BLOCK_FIR)
    for h in (chunked, whole):
        host.set(h, SCI_TAPS, taps)
    size = host.get(chunked, SCI_SIZE)
    ce = np.ones(CHUNK, dtype=bool)
    y = np.concatenate([host.proc(chunked, ce, x[i : i + CHUNK]).copy() for i in range(0, N, CHUNK)])
    same = host.proc(whole, np.ones(N, dtype=bool), x).tobytes() == y.tobytes()
    host.destroy(chunked)
    host.destroy(whole)

    settle = NTAPS  # skip the filter's start-up
    a_in, p_in = tone_fit(x, settle)
    a_out, p_out = tone_fit(y, settle)
    ctypes.CDLL(None).fflush(None)  # the library's lines first, then ours
    print(f"fir_tone: {N} samples, tone at {TONE} cycles/sample in unit white noise")
    print(f"  filter: {size}-tap low-pass, cutoff {CUTOFF} cycles/sample, driven in {N // CHUNK} chunks of {CHUNK}")
    print(f"  tone amplitude in {a_in:.3f}, out {a_out:.3f}")
    print(f"  SNR in {snr_db(a_in, p_in):6.2f} dB, out {snr_db(a_out, p_out):6.2f} dB"
          f" (noise power {p_in:.3f} -> {p_out:.3f})")
    print(f"  chunked output identical to one call: {'yes' if same else 'NO'}")
    return 0 if same and snr_db(a_out, p_out) > snr_db(a_in, p_in) else 1


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    sys.exit(main(sys.argv[1]))
