"""An OFDM chain without noise: carrier mapper, OFDM modulator, OFDM demodulator, carrier demapper.

Each OFDM symbol starts as a row of pilot bits and 16-QAM data symbols, both drawn from PRBS
generators (lfsr, with bin2int for the symbols); the chain runs chunk by chunk and must give
every row back exactly.

Usage: /usr/bin/python3 examples/ofdm_chain.py BUILD_DIR
"""

import ctypes
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts", "python"))
from tandrel_host import (  # noqa: E402
    SCI_BLOCK_BIN2INT,
    SCI_BLOCK_COFDM_DEM,
    SCI_BLOCK_COFDM_DEMAP,
    SCI_BLOCK_COFDM_MAP,
    SCI_BLOCK_COFDM_MOD,
    SCI_BLOCK_LFSR,
    SCI_COFDM_CP,
    SCI_COFDM_DATA_CARRIERS,
    SCI_COFDM_NFFT,
    SCI_COFDM_PILOT_LEVEL,
    SCI_COFDM_PILOTS_CARRIERS,
    SCI_COFDM_QAM_SIZE,
    SCI_COFDM_ZERO_CARRIERS,
    SCI_PRBS,
    SCI_SYMBOL_SIZE,
    Host,
    find_library,
)

NFFT = 64
CP = 16
QAM = 16
QAM_BITS = 4
# A layout like IEEE 802.11a's: DC and the band edges stay empty, four pilots, 48 data carriers.
ZERO_CARRIERS = [0] + list(range(27, 38))
PILOT_CARRIERS = [7, 21, 43, 57]
DATA_CARRIERS = [k for k in range(NFFT) if k not in ZERO_CARRIERS and k not in PILOT_CARRIERS]
PILOT_LEVEL = 0.75  # the outer 16-QAM amplitude
SYMBOLS = 32  # OFDM symbols
CHUNK = 8


def configure(host, h, lists):
    host.set(h, SCI_COFDM_NFFT, NFFT)
    host.set(h, SCI_COFDM_QAM_SIZE, QAM)
    host.set(h, SCI_COFDM_PILOT_LEVEL, PILOT_LEVEL)
    for code, carriers in lists:
        host.set(h, code, carriers)


def main(build_dir):
    host = Host(find_library(build_dir))
    pilot_source, data_source = host.create(SCI_BLOCK_LFSR), host.create(SCI_BLOCK_LFSR)
    host.set(pilot_source, SCI_PRBS, 7)
    host.set(pilot_source, SCI_SYMBOL_SIZE, len(PILOT_CARRIERS))
    host.set(data_source, SCI_PRBS, 15)
    host.set(data_source, SCI_SYMBOL_SIZE, QAM_BITS)
    to_symbol = host.create(SCI_BLOCK_BIN2INT)
    host.set(to_symbol, SCI_SYMBOL_SIZE, QAM_BITS)

    mapper, demapper = host.create(SCI_BLOCK_COFDM_MAP), host.create(SCI_BLOCK_COFDM_DEMAP)
    lists = [
        (SCI_COFDM_DATA_CARRIERS, DATA_CARRIERS),
        (SCI_COFDM_PILOTS_CARRIERS, PILOT_CARRIERS),
        (SCI_COFDM_ZERO_CARRIERS, ZERO_CARRIERS),
    ]
    configure(host, mapper, lists)
    configure(host, demapper, lists)
    modulator, demodulator = host.create(SCI_BLOCK_COFDM_MOD), host.create(SCI_BLOCK_COFDM_DEM)
    for h in (modulator, demodulator):
        host.set(h, SCI_COFDM_NFFT, NFFT)
        host.set(h, SCI_COFDM_CP, CP)

    sent, received, mapped, demodulated, samples = [], [], [], [], []
    for _ in range(SYMBOLS // CHUNK):
        ce = np.ones(CHUNK, dtype=bool)
        pilots = host.gen(pilot_source, ce).astype(np.int32)
        data_ce = np.ones(CHUNK * len(DATA_CARRIERS), dtype=bool)
        data = host.proc(to_symbol, data_ce, host.gen(data_source, data_ce)).reshape(CHUNK, -1)
        rows = np.hstack([pilots, data])  # [pilot bits | data symbols]
        carriers = host.proc(mapper, ce, rows)
        time = host.proc(modulator, ce, carriers)
        back = host.proc(demodulator, ce, time)
        sent.append(rows)
        mapped.append(carriers)
        samples.append(time)
        demodulated.append(back)
        received.append(host.proc(demapper, ce, back))
    for h in (pilot_source, data_source, to_symbol, mapper, demapper, modulator, demodulator):
        host.destroy(h)

    sent, received = np.vstack(sent), np.vstack(received)
    mapped, demodulated, samples = np.vstack(mapped), np.vstack(demodulated), np.vstack(samples)
    npc = len(PILOT_CARRIERS)
    pilot_errors = int(np.count_nonzero(sent[:, :npc] != received[:, :npc]))
    data_errors = int(np.count_nonzero(sent[:, npc:] != received[:, npc:]))
    carrier_error = float(np.max(np.abs(demodulated - mapped)))
    prefix_repeats = bool(np.array_equal(samples[:, :CP], samples[:, -CP:]))
    empty = bool(np.all(mapped[:, ZERO_CARRIERS] == 0))

    ctypes.CDLL(None).fflush(None)  # the library's lines first, then ours
    print(f"ofdm_chain: {SYMBOLS} OFDM symbols, NFFT {NFFT}, cyclic prefix {CP}, {QAM}-QAM,"
          f" driven in {SYMBOLS // CHUNK} chunks of {CHUNK}")
    print(f"  carriers: {len(DATA_CARRIERS)} data, pilots at {PILOT_CARRIERS} (level {PILOT_LEVEL}),"
          f" {len(ZERO_CARRIERS)} zero (0 and 27 ... 37)")
    print(f"  each symbol: {npc} pilot bits + {len(DATA_CARRIERS)} data symbols -> {NFFT} carriers"
          f" -> {NFFT + CP} samples -> {NFFT} carriers -> {sent.shape[1]} values")
    print(f"  zero carriers empty: {'yes' if empty else 'NO'};"
          f" cyclic prefix repeats the symbol's last {CP} samples: {'yes' if prefix_repeats else 'NO'}")
    print(f"  largest carrier error |demodulated - mapped|: {carrier_error:.2e}")
    print(f"  round trip: {data_errors} of {sent[:, npc:].size} data symbols"
          f" and {pilot_errors} of {sent[:, :npc].size} pilot bits differ")
    return 0 if data_errors == pilot_errors == 0 else 1


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    sys.exit(main(sys.argv[1]))
