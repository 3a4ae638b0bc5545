"""A call interrupted while the library runs it: by Ctrl-C, by a signal whose handler calls the
Host, by the recursion limit, or by an allocator of the caller's that raises. The library
finishes the call, the exception reaches the caller once it has returned, and the Host goes on
working. A case that could end the process runs in a child: the fault these guard against did."""

import os
import re
import subprocess
import sys
import textwrap

import pytest
from conftest import HOST_DIR
from tandrel_host import SCI_BLOCK_FIR, SCI_RESET, SCI_TAPS, clock_record, record

# A FIR long enough that a call on it lasts well past the signal's 50 ms: taps 1 and 0.5, then
# zeros. After the stream 0, 1, ..., N-1 its next output for a 0 input is 0.5 * (N - 1).
LONG_CALL = """
import signal, threading, time, _thread, os
N = 20000
host = Host(LIB, allocator=ALLOCATOR_OF_TEST)
long = host.create(SCI_BLOCK_FIR)
taps = np.zeros(TAP_COUNT)
taps[:2] = [1.0, 0.5]
host.set(long, SCI_TAPS, taps)
x = np.arange(N, dtype=float)
ce = np.ones(N, bool)
"""

README_EXAMPLE = """
def readme_example(host):
    h = host.create(SCI_BLOCK_FIR)
    host.set(h, SCI_TAPS, [0.25, 0.5, 0.25])
    y = host.proc(h, [1, 1, 0, 1], [1.0, 0.0, 5.0, 0.0])
    host.destroy(h)
    return y.tolist()
"""

ALLOCATORS = {"own": "None",
              "callers": "lambda y: np.zeros(y.rows * y.cols, np.int32 if family(y.sci_type) == VAR_INT else float)"}

TRIGGERS = {
    "SIGINT": "threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGINT)).start()",
    "interrupt_main": "threading.Timer(0.05, _thread.interrupt_main).start()",
}


def script(allocator, body, taps=100000):
    return (LONG_CALL.replace("ALLOCATOR_OF_TEST", ALLOCATORS[allocator]).replace("TAP_COUNT", str(taps))
            + README_EXAMPLE + textwrap.dedent(body))


@pytest.mark.parametrize("allocator", ALLOCATORS)
@pytest.mark.parametrize("trigger", TRIGGERS)
def test_ctrl_c_during_a_call_raises_keyboard_interrupt_after_it_and_the_host_goes_on(child, need, trigger,
                                                                                       allocator):
    need(SCI_BLOCK_FIR)
    c = child(script(allocator, f"""
        {TRIGGERS[trigger]}
        started = time.perf_counter()
        try:
            host.proc(long, ce, x)
            print("NOT INTERRUPTED")
        except KeyboardInterrupt:
            print("KeyboardInterrupt after", "the signal" if time.perf_counter() - started >= 0.05 else "too early")
        print("NEXT", host.proc(long, [1], [0.0]).tolist())
        print("README", readme_example(host))
        """))
    assert c.returncode == 0, (c.returncode, c.stdout[-2000:], c.stderr[-2000:])
    assert "KeyboardInterrupt after the signal" in c.stdout, c.stdout[-2000:]
    assert "NEXT [%r]" % (0.5 * 19999) in c.stdout, "the interrupted call left the block as after it"
    assert "README [0.25, 0.5, 0.5, 0.25]" in c.stdout
    assert "Exception ignored" not in c.stderr


@pytest.mark.parametrize("allocator", ALLOCATORS)
def test_a_signal_handler_that_calls_the_host_during_a_call_crashes_nothing(child, need, allocator):
    # The handler polls another block. It runs once the library has returned, or, where the
    # caller's allocator runs Python inside the call, there: its call is then refused, and that
    # refusal is what the interrupted call raises.
    need(SCI_BLOCK_FIR)
    c = child(script(allocator, """
        other = host.create(SCI_BLOCK_FIR)
        host.set(other, SCI_TAPS, [3.0, 4.0])
        polled = []
        signal.signal(signal.SIGALRM, lambda *a: polled.append(host.get(other, SCI_TAPS).tolist()))
        signal.setitimer(signal.ITIMER_REAL, 0.05)
        try:
            y = host.proc(long, ce, x)
            print("RESULT", y[:3].tolist(), y[-1], polled)
        except RuntimeError as e:
            print("REFUSED", str(e).split(";")[0])
        print("NEXT", host.proc(long, [1], [0.0]).tolist())
        print("README", readme_example(host))
        """))
    assert c.returncode == 0, (c.returncode, c.stdout[-2000:], c.stderr[-2000:])
    outcome = [line for line in c.stdout.splitlines() if line.startswith(("RESULT", "REFUSED"))]
    assert outcome in (
        ["RESULT [0.0, 1.0, 2.5] %r [[3.0, 4.0]]" % (19999 + 0.5 * 19998)],
        ["REFUSED scipy_get: called from the allocator or the error handler while the library is running a call"],
    ), c.stdout
    if allocator == "own":
        assert outcome[0].startswith("RESULT"), "no Python runs inside the call: the handler runs after it"
    assert "NEXT [%r]" % (0.5 * 19999) in c.stdout
    assert "README [0.25, 0.5, 0.5, 0.25]" in c.stdout


# An allocator of the caller's that raises: the call completes with a buffer of the module's own,
# then its exception is raised; nothing reaches the handler.
RAISING_ALLOCATORS = [
    ("raises", "1 / 0", "ZeroDivisionError"),
    ("calls_the_library", "host.get(h, SCI_TYPE)",
     "RuntimeError: scipy_get: called from the allocator or the error handler while the library is running a call"),
    ("raises_keyboard_interrupt", "(_ for _ in ()).throw(KeyboardInterrupt)", "KeyboardInterrupt"),
]


@pytest.mark.parametrize("name,body,raised", RAISING_ALLOCATORS, ids=[r[0] for r in RAISING_ALLOCATORS])
def test_an_allocator_that_raises_has_its_exception_raised_after_the_call(child, need, name, body, raised):
    need(SCI_BLOCK_FIR)
    c = child(README_EXAMPLE + textwrap.dedent(f"""
        failing = [True]

        def allocator(y):
            if failing[0]:
                failing[0] = False
                {body}
            return np.zeros(y.rows * y.cols, np.float64)

        host = Host(LIB, allocator=allocator)
        h = host.create(SCI_BLOCK_FIR)
        host.set(h, SCI_TAPS, [1.0, 0.5])
        try:
            host.proc(h, [1, 1], [2.0, 4.0])
        except BaseException as e:
            print("RAISED %s: %s" % (type(e).__name__, e))
        print("NEXT", host.proc(h, [1], [0.0]).tolist())
        print("README", readme_example(host))
        """))
    assert c.returncode == 0, (c.returncode, c.stdout[-2000:], c.stderr[-2000:])
    assert ("RAISED " + raised) in c.stdout
    assert "NEXT [2.0]" in c.stdout, "the call that raised still ran: the block holds its last input"
    assert "README [0.25, 0.5, 0.5, 0.25]" in c.stdout
    assert c.handler_calls == []


# A signal's handler that destroys and makes blocks while the Host's own calls run: each call is on
# the block it was given or refused, the book follows the library, and nothing ends the process.
CHURN = """
import signal
host = Host(LIB)
taps = {}

def fresh():
    b = host.create(SCI_BLOCK_FIR)
    taps[b] = float(len(taps) + 1)
    host.set(b, SCI_TAPS, [taps[b]])
    return b

current, made, busy = [fresh()], [], [False]

def swap(*a):
    if busy[0]:  # the timer fired again inside this handler
        return
    busy[0] = True
    host.destroy(current[0])
    current[0] = fresh()
    made.append(current[0])
    busy[0] = False

signal.signal(signal.SIGALRM, swap)
signal.setitimer(signal.ITIMER_REAL, 1e-4, 1e-4)
wrong = refused = 0
for i in range(ROUNDS):
    b = current[0]
    try:
        y = host.proc(b, [1], [1.0])
        wrong += y.tolist() != [taps[b]]
    except ValueError:
        refused += 1
    extra = host.create(SCI_BLOCK_FIR)
    host.destroy(extra)
signal.setitimer(signal.ITIMER_REAL, 0)
live = [b for b in made if b.alive]
print("WRONG", wrong, "SWAPS", len(made))
print("LIVE", live == [current[0]] or (not made), [host.proc(b, [1], [1.0]).tolist() == [taps[b]] for b in live])
print("DESTROYED", [b.alive for b in taps if b is not current[0]].count(True))
"""


def test_a_handler_that_destroys_and_makes_blocks_during_calls_leaves_every_call_on_its_block(child, need):
    need(SCI_BLOCK_FIR)
    c = child(CHURN.replace("ROUNDS", "4000"))
    assert c.returncode == 0, (c.returncode, c.stdout[-1500:], c.stderr[-1500:])
    # the library's own lines share the pipe: find ours anywhere
    assert re.search(r"WRONG 0 SWAPS [1-9]", c.stdout), "a call reached another block than it was given"
    live = re.search(r"LIVE (True|False) \[([^\]]*)\]", c.stdout)
    assert live and live.group(1) == "True" and "False" not in live.group(2), "a live block was lost or dead"
    assert "DESTROYED 0" in c.stdout, "a destroyed block still counts as alive"


def test_an_interrupted_raw_call_leaves_no_older_result_to_take(child, need):
    need(SCI_BLOCK_FIR)
    c = child(script("own", """
        f = host.create(SCI_BLOCK_FIR)
        host.set(f, SCI_TAPS, [1.0])
        ce1, k1 = clock_record([1])
        x1, k2 = record([5.0])
        host.lib.scipy_proc(f, ctypes.byref(ce1), ctypes.byref(x1))  # a result left for take()
        ce2, k3 = clock_record(ce)
        x2, k4 = record(x)
        threading.Timer(0.05, _thread.interrupt_main).start()
        try:
            host.lib.scipy_proc(long, ctypes.byref(ce2), ctypes.byref(x2))
        except KeyboardInterrupt:
            print("INTERRUPTED")
        print("TAKE", host.take())
        host.lib.scipy_proc(f, ctypes.byref(ce1), ctypes.byref(x1))
        print("AFTER", host.take().buffer.tolist())
        """))
    assert c.returncode == 0, (c.returncode, c.stdout[-1500:], c.stderr[-1500:])
    assert "INTERRUPTED" in c.stdout
    assert "TAKE None" in c.stdout, "the interrupted call's result is dropped, and no older one stands in"
    assert "AFTER [5.0]" in c.stdout


# Calls made at every depth up to the recursion limit, through the Host's methods and raw.
SWEEP = """
import sys
f = host.create(SCI_BLOCK_FIR)
host.set(f, SCI_TAPS, [0.5])
ce1, k1 = clock_record([1])
x1, k2 = record([2.0])
outcomes = set()

def outcome(made):
    if isinstance(made, Block):
        host.lib.scipy_destroy(made)
        return "block"
    return repr(made.tolist() if isinstance(made, np.ndarray) else made)

def at_depth(d):
    if d:
        return at_depth(d - 1)
    for call in CALLS:
        try:
            outcomes.add(outcome(call()))
        except RecursionError:
            outcomes.add("RecursionError")

sys.setrecursionlimit(200)
for depth in range(1, 200):
    try:
        at_depth(depth)
    except RecursionError:
        pass
sys.setrecursionlimit(1000)
print("OUTCOMES", sorted(outcomes))
print("README", readme_example(host))
"""

# (allocator, the calls, what each may give besides RecursionError)
SWEEPS = {
    "methods": ("own", "(lambda: host.get(f, SCI_TAPS), lambda: host.proc(f, [1], [2.0]), lambda: host.get(f, SCI_TYPE))",
                {"[0.5]", "[1.0]", "1"}),
    "methods_with_callers_allocator": ("callers", "(lambda: host.get(f, SCI_TAPS), lambda: host.proc(f, [1], [2.0]))",
                                       {"[0.5]", "[1.0]"}),
    "raw": ("own", "(lambda: host.lib.scipy_create(SCI_BLOCK_FIR), "
                   "lambda: (host.lib.scipy_proc(f, ctypes.byref(ce1), ctypes.byref(x1)), host.take().buffer)[1], "
                   "lambda: (host.lib.scipy_get(f.address, SCI_TAPS), host.take().buffer)[1], "
                   "lambda: (host.lib.scipy_get(ctypes.c_void_p(f.address), SCI_TAPS), host.take().buffer)[1])",
            {"block", "[1.0]", "[0.5]"}),
}


@pytest.mark.parametrize("sweep", SWEEPS)
def test_calls_at_every_depth_up_to_the_recursion_limit_give_a_result_or_recursion_error(child, need, sweep):
    need(SCI_BLOCK_FIR)
    allocator, calls, results = SWEEPS[sweep]
    c = child(script(allocator, SWEEP.replace("CALLS", calls), taps=4))
    assert c.returncode == 0, (c.returncode, c.stdout[-2000:], c.stderr[-2000:])
    outcomes = set(eval(c.stdout.split("OUTCOMES ", 1)[1].splitlines()[0]))
    assert outcomes <= results | {"RecursionError"}, outcomes
    assert results <= outcomes and "RecursionError" in outcomes, "every call was made, and the limit was met"
    assert "README [0.25, 0.5, 0.5, 0.25]" in c.stdout
    assert "Exception ignored" not in c.stderr


# The helper, with Ctrl-C pressed once as it returns: what the library made is already done.
INTERRUPTED_AS_IT_RETURNS = """
import _thread
real, pressed = host._library.helper, [False]

class PressesCtrlC:
    def __getattr__(self, name):
        return getattr(real, name)

    def _once(self, made):
        if not pressed[0]:
            pressed[0] = True
            _thread.interrupt_main()
        return made

    def call(self, *args):
        return self._once(real.call(*args))

    def call_ctypes(self, *args):
        return self._once(real.call_ctypes(*args))
"""


@pytest.mark.parametrize("create", ["host.create(SCI_BLOCK_FIR)", "host.lib.scipy_create(SCI_BLOCK_FIR)"])
def test_a_create_interrupted_as_it_returns_leaves_no_block_behind(child, need, create):
    # no handle reaches the caller, so the block made is destroyed again
    need(SCI_BLOCK_FIR)
    c = child("host = Host(LIB)\n" + INTERRUPTED_AS_IT_RETURNS + textwrap.dedent(f"""
        host._library.helper = PressesCtrlC()
        try:
            {create}
            print("NOT INTERRUPTED")
        except KeyboardInterrupt:
            ctypes.CDLL(None).fflush(None)
            print("INTERRUPTED", len(host._library.blocks), flush=True)
        host._library.helper = real
        h = host.create(SCI_BLOCK_FIR)
        print("AFTER", len(host._library.blocks), h.alive)
        """), to_file=True)
    assert c.returncode == 0, (c.returncode, c.stdout[-1500:], c.stderr[-1500:])
    assert "INTERRUPTED 0" in c.stdout and "AFTER 1 True" in c.stdout, c.stdout
    made, interrupted = c.stdout.index("[scipy_create] +++"), c.stdout.index("INTERRUPTED")
    assert "[scipy_destroy] +++" in c.stdout[made:interrupted], "the library destroyed the block it made"


def test_what_converting_a_raw_argument_raises_is_raised_as_it_is(child, need):
    # ctypes would fold Ctrl-C in an _as_parameter_ into ArgumentError
    need(SCI_BLOCK_FIR)
    c = child("""
        import _thread
        host = Host(LIB)
        f = host.create(SCI_BLOCK_FIR)
        host.set(f, SCI_TAPS, [0.5])

        class PressesCtrlC:
            @property
            def _as_parameter_(self):
                _thread.interrupt_main()
                return f.address

        class Raises:
            @property
            def _as_parameter_(self):
                raise LookupError("no address")

        for handle in (PressesCtrlC(), Raises()):
            try:
                host.lib.scipy_get(handle, SCI_TAPS)
            except BaseException as e:
                print("RAISED", type(e).__name__)
        host.lib.scipy_get(f.address, SCI_TAPS)
        print("GET", host.take().buffer.tolist())
        """)
    assert c.returncode == 0, (c.returncode, c.stdout[-1500:], c.stderr[-1500:])
    assert re.findall(r"RAISED (\w+)", c.stdout) == ["KeyboardInterrupt", "LookupError"]
    assert "GET [0.5]" in c.stdout


def test_only_a_raw_call_that_makes_a_result_lets_go_of_the_held_one(host, need):
    need(SCI_BLOCK_FIR)
    f = host.create(SCI_BLOCK_FIR)
    taps, taps_arr = record([1.0])
    host.lib.scipy_set(f, SCI_TAPS, taps)
    ce, ce_arr = clock_record([1, 1])
    x, x_arr = record([2.0, 3.0])
    host.lib.scipy_proc(f, ce, x)
    host.lib.scipy_set(f, SCI_TAPS, taps)
    host.lib.scipy_exec(f, SCI_RESET)
    assert host.take().buffer.tolist() == [2.0, 3.0]
    assert host.take() is None
    # one that would, and raises before the library is called, lets go of it all the same
    class NoAddress:
        @property
        def _as_parameter_(self):
            raise ZeroDivisionError("no address")

    host.lib.scipy_proc(f, ce, x)
    with pytest.raises(ZeroDivisionError):
        host.lib.scipy_get(NoAddress(), SCI_TAPS)
    assert host.take() is None
    host.destroy(f)


def test_a_signal_handler_making_a_host_while_the_first_is_made_waits_for_nothing(child, need):
    need(SCI_BLOCK_FIR)
    c = child("""
        import _thread, signal, sys
        import tandrel_host
        made = []
        signal.signal(signal.SIGINT, lambda *a: made.append(Host(LIB)))

        def press_ctrl_c_in_the_library_setup(frame, event, arg):
            if event == "call" and frame.f_code is tandrel_host._Library.__init__.__code__:
                sys.settrace(None)
                _thread.interrupt_main()
            return None

        sys.settrace(press_ctrl_c_in_the_library_setup)
        first = Host(LIB)
        sys.settrace(None)
        print("SHARED", len(made), made[0]._library is first._library)
        h = made[0].create(SCI_BLOCK_FIR)
        print("BOOKED", h in first._library.blocks.values())
        """)
    assert c.returncode == 0, (c.returncode, c.stdout[-1500:], c.stderr[-1500:])
    assert "SHARED 1 True" in c.stdout and "BOOKED True" in c.stdout, c.stdout


MEMORY_GIVEN_BACK = """
import os, sys
import numpy as np
sys.path.insert(0, HOST_DIR)
from tandrel_host import Host, SCI_BLOCK_FIR, SCI_TAPS


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def refuses(y):
    raise ZeroDivisionError("no buffer")


host = Host(LIB, allocator=refuses)
f = host.create(SCI_BLOCK_FIR)
host.set(f, SCI_TAPS, [1.0])
ce, x = np.ones(10**6, bool), np.ones(10**6)
for i in range(31):
    if i == 1:
        before = resident_bytes()
    try:
        host.proc(f, ce, x)
    except ZeroDivisionError:
        pass
print("GREW", (resident_bytes() - before) // 2**20, "MB")
"""


def test_the_memory_a_raising_allocator_left_to_the_module_is_given_back(capi, need):
    # each call's 8 MB result lands in the module's memory, then is dropped with the exception; a
    # sanitizer's quarantine would hold freed memory back, so it gets none
    need(SCI_BLOCK_FIR)
    env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0")
    script = MEMORY_GIVEN_BACK.replace("HOST_DIR", repr(HOST_DIR)).replace("LIB", repr(capi))
    run = subprocess.run([sys.executable, "-c", script], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         timeout=300)
    assert run.returncode == 0, run.stderr.decode()[-2000:]
    grew = int(re.search(rb"GREW (-?\d+) MB", run.stdout).group(1))
    assert grew < 100, "the memory of each dropped result stayed: %d MB more after 30 calls" % grew


# Raw arguments behind _as_parameter_ chains: read as ctypes reads them, but by the module, so that
# nothing ctypes would fold into ArgumentError, or follow off its stack, gets there.
AS_PARAMETER = """
class W:
    def __init__(self, value):
        self._as_parameter_ = value

class Raises:
    @property
    def _as_parameter_(self):
        raise ZeroDivisionError("no address")

def chain(end, n):
    for _ in range(n):
        end = W(end)
    return end

cycle = W(None)
cycle._as_parameter_ = cycle
host = Host(LIB)
f = host.create(SCI_BLOCK_FIR)
host.set(f, SCI_TAPS, [0.5])
gone = host.create(SCI_BLOCK_FIR)
host.destroy(gone)
ce, ce_keep = clock_record([1])
x, x_keep = record([2.0])
ctypes.CDLL(None).fflush(None)
try:
    CALL
    print("GAVE", host.take().buffer.tolist())
except BaseException as e:
    print("RAISED", type(e).__name__, str(e)[:60])
"""

AS_PARAMETER_CASES = [
    ("cyclic_handle", "host.lib.scipy_get(cycle, SCI_TAPS)", "RAISED RecursionError"),
    ("cyclic_record", "host.lib.scipy_proc(f, cycle, ctypes.byref(x))", "RAISED RecursionError"),
    ("handle_deeper_than_the_limit", "host.lib.scipy_get(chain(f, 10**5), SCI_TAPS)", "RAISED RecursionError"),
    ("handle_behind_a_chain", "host.lib.scipy_get(chain(f, 100), SCI_TAPS)", "GAVE [0.5]"),
    ("address_behind_a_chain", "host.lib.scipy_get(chain(f.address, 3), SCI_TAPS)", "GAVE [0.5]"),
    ("record_behind_a_chain", "host.lib.scipy_proc(f, chain(ctypes.byref(ce), 2), ctypes.byref(x))", "GAVE [1.0]"),
    # ctypes takes no structure through _as_parameter_, only a pointer to one
    ("structure_behind_a_chain", "host.lib.scipy_proc(f, chain(ce, 1), ctypes.byref(x))", "RAISED ArgumentError"),
    ("raising_link", "host.lib.scipy_get(chain(Raises(), 2), SCI_TAPS)", "RAISED ZeroDivisionError"),
    ("no_link", "host.lib.scipy_get(chain(1.5, 1), SCI_TAPS)", "RAISED ArgumentError"),
    # a Block met in a chain is checked at the call, as a Block given is
    ("destroyed_block_behind_a_chain", "host.lib.scipy_get(chain(gone, 2), SCI_TAPS)",
     "RAISED ValueError h: <Block of type 1 destroyed> is not a block of thi"),
]


@pytest.mark.parametrize("name,call,outcome", AS_PARAMETER_CASES, ids=[c[0] for c in AS_PARAMETER_CASES])
def test_a_raw_argument_behind_as_parameter_is_read_as_ctypes_reads_it(child, need, name, call, outcome):
    need(SCI_BLOCK_FIR)
    c = child(AS_PARAMETER.replace("CALL", call))
    assert c.returncode == 0, (c.returncode, c.stdout[-1500:], c.stderr[-1500:])
    assert outcome in c.stdout, c.stdout[-500:]
