"""BPSK and QPSK links over white Gaussian noise, measured with the bit-error-rate tester.

Each link runs chunk by chunk: PRBS bits (lfsr) -> symbol indices (bin2int) -> modulator ->
plus complex noise (wgn_x) -> demodulator -> bits (int2bin) -> tester (bert), which locks onto
the same PRBS and counts the bit errors. The measured bit-error rate is printed beside the
theoretical one, 0.5 * erfc(sqrt(Eb/N0)), for both modulations.

Usage: /usr/bin/python3 examples/ber_link.py BUILD_DIR
"""

import ctypes
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts", "python"))
from tandrel_host import (  # noqa: E402
    SCI_ACC_CNT,
    SCI_BLOCK_BERT,
    SCI_BLOCK_BIN2INT,
    SCI_BLOCK_INT2BIN,
    SCI_BLOCK_LFSR,
    SCI_BLOCK_PSK_DEM,
    SCI_BLOCK_PSK_MOD,
    SCI_BLOCK_QAM_DEM,
    SCI_BLOCK_QAM_MOD,
    SCI_BLOCK_WGN_X,
    SCI_CLEAR_CNT,
    SCI_CNT,
    SCI_FSM,
    SCI_LENGTH,
    SCI_PRBS,
    SCI_SIGMA,
    SCI_SIZE,
    SCI_SYMBOL_SIZE,
    SCI_SYNC,
    SCI_THRESHOLD,
    Host,
    find_library,
)

EBN0_DB = (0, 2, 4, 6)
BITS = 1 << 18  # per run: about 600 errors even at 6 dB
CHUNK_BITS = 1 << 14
PRBS = 15
WINDOW = 256  # the tester's window L, in bits
# Locked, the window holds about BER * L differing bits (20 at 0 dB); unlocked, about L / 2.
# A quarter of the window lies far from both, so the tester neither counts while unlocked nor
# stops counting on a burst of noise, which would leave errors out of the count.
THRESHOLD = WINDOW // 4
# The tester's states met here.
SYNCHRONISING, FILLING, COUNTING = 1, 2, 4

# name, modulator, demodulator, constellation size, bits per symbol. QPSK is 4-QAM: each bit
# of a 4-QAM index picks the sign of one axis (a Gray mapping), whereas 4-PSK numbers its
# points around the circle, so its neighbours 1 and 2 differ in both bits.
LINKS = (
    ("BPSK", SCI_BLOCK_PSK_MOD, SCI_BLOCK_PSK_DEM, 2, 1),
    ("QPSK", SCI_BLOCK_QAM_MOD, SCI_BLOCK_QAM_DEM, 4, 2),
)


def theory(ebn0_db):
    return 0.5 * math.erfc(math.sqrt(10 ** (ebn0_db / 10)))


class Link:
    """One modulation's chain of blocks, kept across the Eb/N0 runs."""

    def __init__(self, host, mod_type, dem_type, m, w):
        self.host, self.w = host, w
        self.prbs = host.create(SCI_BLOCK_LFSR)
        host.set(self.prbs, SCI_PRBS, PRBS)
        host.set(self.prbs, SCI_SYMBOL_SIZE, w)
        self.to_index = host.create(SCI_BLOCK_BIN2INT)
        host.set(self.to_index, SCI_SYMBOL_SIZE, w)
        self.mod = host.create(mod_type)
        host.set(self.mod, SCI_SIZE, m)
        self.noise = host.create(SCI_BLOCK_WGN_X)
        self.dem = host.create(dem_type)
        host.set(self.dem, SCI_SIZE, m)
        self.to_bits = host.create(SCI_BLOCK_INT2BIN)
        host.set(self.to_bits, SCI_SYMBOL_SIZE, w)
        self.bert = host.create(SCI_BLOCK_BERT)
        host.set(self.bert, SCI_LENGTH, WINDOW)  # the window before the symbol size
        host.set(self.bert, SCI_SYMBOL_SIZE, w)
        host.set(self.bert, SCI_PRBS, PRBS)
        host.set(self.bert, SCI_THRESHOLD, [THRESHOLD] * 3)
        # Measured rather than assumed: the mean power of the scaled constellation.
        points = host.proc(self.mod, np.ones(m, dtype=bool), np.arange(m))
        self.es = float(np.mean(np.abs(points) ** 2))

    def destroy(self):
        for h in (self.prbs, self.to_index, self.mod, self.noise, self.dem, self.to_bits, self.bert):
            self.host.destroy(h)

    def sigma(self, ebn0_db):
        # wgn_x's sigma is the complex noise's rms value, so sigma^2 is N0.
        return math.sqrt(self.es / self.w / 10 ** (ebn0_db / 10))

    def run(self, ebn0_db):
        host, w = self.host, self.w
        host.set(self.noise, SCI_SIGMA, self.sigma(ebn0_db))
        host.exec(self.bert, SCI_CLEAR_CNT)
        host.exec(self.bert, SCI_SYNC)
        state = host.get(self.bert, SCI_FSM)
        counting_clocks = tries = 0
        read = np.zeros(2, dtype=np.int64)  # [errors, bits] of the SCI_CNT reads
        symbols, chunk = BITS // w, CHUNK_BITS // w
        for start in range(0, symbols, chunk):
            ce = np.ones(min(chunk, symbols - start), dtype=bool)
            bits = host.gen(self.prbs, ce)
            tx = host.proc(self.mod, ce, host.proc(self.to_index, ce, bits))
            rx = tx + host.gen(self.noise, ce)
            states = host.proc(self.bert, ce, host.proc(self.to_bits, ce, host.proc(self.dem, ce, rx)))
            # A clock counts its bits when the tester entered it counting.
            before = np.concatenate(([state], states[:-1]))
            counting_clocks += int(np.count_nonzero(before == COUNTING))
            tries += int(np.count_nonzero((before == SYNCHRONISING) & (states == FILLING)))  # a generator load
            state = int(states[-1])
            read += host.get(self.bert, SCI_CNT)  # clears the current count
        errors, counted = (int(v) for v in host.get(self.bert, SCI_ACC_CNT))
        return {
            "sent": BITS,
            "sync": BITS - w * counting_clocks,
            "tries": tries,
            "counted": counted,
            "errors": errors,
            "state": state,
            # The current counts, read chunk by chunk, must add up to the accumulated ones,
            # and both to the clocks the tester spent counting.
            "consistent": read.tolist() == [errors, counted] and counted == w * counting_clocks,
        }


def main(build_dir):
    host = Host(find_library(build_dir))
    rows, energies = [], {}
    for name, mod_type, dem_type, m, w in LINKS:
        link = Link(host, mod_type, dem_type, m, w)
        energies[name] = link.es
        for ebn0 in EBN0_DB:
            rows.append(dict(link.run(ebn0), name=name, ebn0=ebn0, sigma=link.sigma(ebn0)))
        link.destroy()

    ctypes.CDLL(None).fflush(None)  # the library's lines first, then ours
    print(f"ber_link: BPSK and QPSK over complex white Gaussian noise, {BITS} bits per run"
          f" in chunks of {CHUNK_BITS} bits")
    print(f"  tester: PRBS {PRBS}, window {WINDOW} bits, thresholds {[THRESHOLD] * 3}")
    print("  noise: sigma = sqrt(Es / (bits per symbol * Eb/N0)), Es the constellation's mean power: "
          + ", ".join(f"{n} {es:.4f}" for n, es in energies.items()))
    print("  sync: bits sent before the tester counted (tries: loads of its generator from the received bits)")
    print("  Eb/N0 link    sigma     sent   sync  tries  counted  errors  measured BER  theoretical BER  state")
    for r in rows:
        ber = r["errors"] / r["counted"] if r["counted"] else float("nan")
        print(f"  {r['ebn0']:2d} dB {r['name']}  {r['sigma']:.4f}  {r['sent']:7d}  {r['sync']:5d}  {r['tries']:5d}"
              f"  {r['counted']:7d}  {r['errors']:6d}  {ber:12.6f}  {theory(r['ebn0']):15.6f}  {r['state']:5d}")
    ok = all(r["state"] == COUNTING and r["counted"] > 0 and r["consistent"] for r in rows)
    print(f"  every tester synchronised and its counts agree: {'yes' if ok else 'NO'}")
    return 0 if ok else 1


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    sys.exit(main(sys.argv[1]))
