import ast
import ctypes
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import textwrap

import pytest

# The host module lives beside the library's Python exports; TANDREL_HOST_DIR names another copy
# of it (the check that puts past faults back runs the tests against such copies).
HOST_DIR = os.environ.get("TANDREL_HOST_DIR") or os.path.join(
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "hosts", "python")
sys.path.insert(0, HOST_DIR)

from tandrel_host import *  # noqa: E402,F403


def pytest_addoption(parser):
    parser.addoption("--capi", required=True, help="path of libtandrel_capi.so")
    parser.addoption("--build-dir", help="the build directory the examples are given")


@pytest.fixture(scope="session")
def capi(request):
    return os.path.abspath(request.config.getoption("--capi"))


@pytest.fixture(scope="session")
def build_dir(request, capi):
    given = request.config.getoption("--build-dir")
    return os.path.abspath(given) if given else os.path.dirname(os.path.dirname(os.path.dirname(capi)))


@pytest.fixture(autouse=True)
def c_stdout_flushed():
    """C's stdout is block-buffered on a pipe: flush it so that a test's lines land in its own capture."""
    libc = ctypes.CDLL(None)
    libc.fflush(None)
    yield
    libc.fflush(None)


class RecordingHost(Host):
    """A Host that also keeps every Allocation, so a test can look at the raw buffers."""

    def __init__(self, *args, **kw):
        self.allocations = []
        super().__init__(*args, **kw)

    def _allocation(self, result):
        a = super()._allocation(result)
        self.allocations.append(a)
        return a


@pytest.fixture
def host(capi):
    return RecordingHost(capi)


class Child:
    """Outcome of a script run in its own interpreter: the library may end the process."""

    HANDLER_LINE = re.compile(r"^HANDLER text=(.*) info=(-?\d+) err=(-?\d+)$")

    def __init__(self, stdout, returncode, stderr):
        self.stdout = stdout
        self.returncode = returncode
        self.stderr = stderr

    @property
    def aborted(self):
        return self.returncode == -signal.SIGABRT

    @property
    def handler_calls(self):
        calls = []
        for line in self.stdout.splitlines():
            m = self.HANDLER_LINE.match(line)
            if m:
                calls.append((ast.literal_eval(m.group(1)), int(m.group(2)), int(m.group(3))))
        return calls


def no_core_dump():
    # the children abort by design: no core files in the source tree
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def run_child(capi, script, to_file=False):
    """Runs script after a prelude that loads the host module (`LIB` is the library path).

    Its standard output goes to a pipe, or to a file when to_file is set.
    """
    prelude = textwrap.dedent(
        f"""
        import ctypes, sys
        import numpy as np
        sys.path.insert(0, {HOST_DIR!r})
        from tandrel_host import *
        LIB = {capi!r}
        """
    )
    argv = [sys.executable, "-c", prelude + textwrap.dedent(script)]
    # An unbuffered interpreter would unbuffer C's stdout too and hide a missing flush.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONUNBUFFERED"}
    kw = dict(stderr=subprocess.PIPE, timeout=120, preexec_fn=no_core_dump, env=env)
    if to_file:
        with tempfile.TemporaryFile() as f:
            proc = subprocess.run(argv, stdout=f, **kw)
            f.seek(0)
            out = f.read()
    else:
        proc = subprocess.run(argv, stdout=subprocess.PIPE, **kw)
        out = proc.stdout
    err = proc.stderr.decode()
    # A sanitizer report in the child is a fault of its own, whatever else happened.
    assert "Sanitizer" not in err and "runtime error:" not in err, err
    return Child(out.decode(), proc.returncode, err)


@pytest.fixture(scope="session")
def child(capi):
    return lambda script, **kw: run_child(capi, script, **kw)


@pytest.fixture(scope="session")
def blocks(capi):
    """Block types the tests rely on that this build can create (probed in children: a refused create is fatal)."""
    available = set()
    for code in (SCI_BLOCK_FIR, SCI_BLOCK_FIR_X, SCI_BLOCK_COUNTER, SCI_BLOCK_QAM_MOD, SCI_BLOCK_IQ2AP, SCI_BLOCK_INT2BIN):
        c = run_child(capi, f"Host(LIB).create({code})")
        if c.returncode == 0:
            available.add(code)
    return available


@pytest.fixture
def need(blocks):
    def need(*codes):
        missing = [c for c in codes if c not in blocks]
        if missing:
            pytest.fail(f"block type(s) {missing} missing from the factory")

    return need
