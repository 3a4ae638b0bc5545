"""The worked examples, run as scripts/demo runs them: what they print must hold."""

import math
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run_example(build_dir, script):
    """The script's own lines (after the library's), once it ended with status 0."""
    # As the children of conftest: an unbuffered interpreter would hide a missing flush.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONUNBUFFERED"}
    proc = subprocess.run(
        [sys.executable, os.path.join("examples", script), build_dir],
        cwd=ROOT, capture_output=True, text=True, timeout=120, env=env,
    )
    assert "Sanitizer" not in proc.stderr and "runtime error:" not in proc.stderr, proc.stderr
    assert proc.returncode == 0, proc.stdout + proc.stderr
    name = os.path.splitext(script)[0]
    return proc.stdout[proc.stdout.index(name + ":"):]


def test_ofdm_chain_gives_every_symbol_and_pilot_bit_back(build_dir):
    out = run_example(build_dir, "ofdm_chain.py")
    symbols = int(re.search(r"(\d+) OFDM symbols", out).group(1))
    data_carriers = int(re.search(r"carriers: (\d+) data", out).group(1))
    pilots = len(re.search(r"pilots at \[([\d, ]+)\]", out).group(1).split(","))
    last = out.rstrip().splitlines()[-1]
    m = re.fullmatch(r"  round trip: (\d+) of (\d+) data symbols and (\d+) of (\d+) pilot bits differ", last)
    assert m, last
    assert [int(g) for g in m.groups()] == [0, symbols * data_carriers, 0, symbols * pilots]
    error = float(re.search(r"\|demodulated - mapped\|: (\S+)", out).group(1))
    assert error < 1e-12
    assert re.search(r"zero carriers empty: yes; cyclic prefix repeats the symbol's last \d+ samples: yes", out)


ROW = re.compile(
    r"^ +(?P<ebn0>\d+) dB (?P<link>[A-Z]+) +\S+ +(?P<sent>\d+) +(?P<sync>\d+) +(?P<tries>\d+)"
    r" +(?P<counted>\d+) +(?P<errors>\d+) +\S+ +(?P<theory>[\d.]+) +(?P<state>\d+)$",
    re.M,
)
BITS_PER_SYMBOL = {"BPSK": 1, "QPSK": 2}
COUNTING = 4


def test_ber_link_measures_the_theoretical_error_rate_once_synchronised(build_dir):
    out = run_example(build_dir, "ber_link.py")
    prbs, window = (int(g) for g in re.search(r"PRBS (\d+), window (\d+) bits", out).groups())
    rows = [m.groupdict() for m in ROW.finditer(out)]
    # Both links, each down to the low Eb/N0 where the rate is measured most closely.
    assert {(r["link"], r["ebn0"]) for r in rows} >= {("BPSK", "0"), ("QPSK", "0")}, out
    for r in rows:
        n, errors, w = int(r["counted"]), int(r["errors"]), BITS_PER_SYMBOL[r["link"]]
        where = f"{r['ebn0']} dB {r['link']}"
        # Synchronised: counting at the end, and every try took its register load and window fill.
        assert int(r["state"]) == COUNTING and n > 0, where
        assert int(r["tries"]) >= 1, where
        assert int(r["sync"]) >= int(r["tries"]) * w * (math.ceil(prbs / w) + math.ceil(window / w)), where
        assert n == int(r["sent"]) - int(r["sync"]), where
        p = 0.5 * math.erfc(math.sqrt(10 ** (int(r["ebn0"]) / 10)))
        assert math.isclose(float(r["theory"]), p, abs_tol=5e-7), where
        # The errors among n independent bits are binomial: within five standard deviations.
        assert abs(errors - n * p) <= 5 * math.sqrt(n * p * (1 - p)), (where, errors, n * p)
    assert out.rstrip().splitlines()[-1] == "  every tester synchronised and its counts agree: yes"
