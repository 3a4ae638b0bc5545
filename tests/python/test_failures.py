"""Every failure ends the process: each road runs in a child interpreter.

A child prints MARK (after flushing C's stdio) just before the failing call; what follows
MARK must be exactly the library's lines and then one handler call.
"""

import textwrap

import pytest
from tandrel_host import SCI_BLOCK_FIR, SCI_BLOCK_QAM_MOD

FAKE = "0x1000"  # non-null, names no block

MARK_SETUP = """
def mark():
    ctypes.CDLL(None).fflush(None)
    sys.stdout.write("MARK\\n")
    sys.stdout.flush()
"""


def handler_line(text, info, err):
    return "HANDLER text=%r info=%d err=%d\n" % (text, info, err)


def run(child, script, **kw):
    c = child(MARK_SETUP + textwrap.dedent(script), **kw)
    assert c.aborted, (c.returncode, c.stdout, c.stderr)
    assert "MARK\n" in c.stdout, c.stdout
    return c, c.stdout.split("MARK\n", 1)[1]


def assert_ends(child, script, printed, handler, **kw):
    """The process aborts after printing `printed` and one handler call (or none)."""
    c, after = run(child, script, **kw)
    assert after == printed + (handler_line(*handler) if handler else "")
    return c


# ---- the adapter's own refusals: no block needed, the handle is never used

NULL_HANDLE = [
    ("set", "v, k = record(1.0); mark(); host.lib.scipy_set(None, SCI_OUTPUT, ctypes.byref(v))", ""),
    ("get", "mark(); host.lib.scipy_get(None, SCI_TYPE)", ""),
    ("exec", "mark(); host.lib.scipy_exec(None, SCI_RESET)", ""),
    ("gen", "v, k = record(clock([1]), VAR_BVEC); mark(); host.lib.scipy_gen(None, ctypes.byref(v))", ""),
    (
        "proc",
        "c, k1 = record(clock([1]), VAR_BVEC); x, k2 = record([1.0]); mark();"
        " host.lib.scipy_proc(None, ctypes.byref(c), ctypes.byref(x))",
        "",
    ),
    ("destroy", "mark(); host.lib.scipy_destroy(None)", "[scipy_destroy] ..................... \r\n"),
]


@pytest.mark.parametrize("export,call,printed", NULL_HANDLE, ids=[c[0] for c in NULL_HANDLE])
def test_null_handle_is_refused_by_every_export(child, export, call, printed):
    assert_ends(
        child,
        "host = Host(LIB)\n" + call,
        printed,
        ("[scipy_%s] :: null pointer exception ::" % export, 0, 1),
    )


BAD_RECORDS = [
    # a clock enable of a known but non-boolean code, then of no code at all
    (
        "gen_ce_code_6",
        f"v, k = record(np.ones((1, 2)), 6); mark(); host.lib.scipy_gen({FAKE}, ctypes.byref(v))",
        ("[scipy_gen] ::not valid ce exception:: sci_type=", 6, 3),
    ),
    (
        "gen_ce_code_7",
        f"v, k = record(np.ones(2), 7); mark(); host.lib.scipy_gen({FAKE}, ctypes.byref(v))",
        ("[scipy_to_var_struct] :: unknown type exception:: sci_type = ", 7, 2),
    ),
    # the clock enable is checked before the input is looked at
    (
        "proc_ce_code_4_input_code_99",
        f"c, k1 = record(1.0, 4); x, k2 = record([1.0], 99); mark();"
        f" host.lib.scipy_proc({FAKE}, ctypes.byref(c), ctypes.byref(x))",
        ("[scipy_proc] ::not valid ce exception:: sci_type=", 4, 3),
    ),
    (
        "proc_input_code_99",
        f"c, k1 = record(clock([1]), VAR_BVEC); x, k2 = record([1.0], 99); mark();"
        f" host.lib.scipy_proc({FAKE}, ctypes.byref(c), ctypes.byref(x))",
        ("[scipy_to_var_struct] :: unknown type exception:: sci_type = ", 99, 2),
    ),
    (
        "set_code_0",
        f"v, k = record(1.0, 0); mark(); host.lib.scipy_set({FAKE}, SCI_OUTPUT, ctypes.byref(v))",
        ("[scipy_to_var_struct] :: unknown type exception:: sci_type = ", 0, 2),
    ),
    # a missing record is refused instead of being read through a null pointer
    (
        "set_null_record",
        f"mark(); host.lib.scipy_set({FAKE}, SCI_OUTPUT, None)",
        ("[scipy_to_var_struct] :: null pointer exception ::", 0, 1),
    ),
    (
        "proc_null_input_record",
        f"c, k1 = record(clock([1]), VAR_BVEC); mark(); host.lib.scipy_proc({FAKE}, ctypes.byref(c), None)",
        ("[scipy_to_var_struct] :: null pointer exception ::", 0, 1),
    ),
]


@pytest.mark.parametrize("name,call,handler", BAD_RECORDS, ids=[c[0] for c in BAD_RECORDS])
def test_refused_record_ends_the_process(child, name, call, handler):
    assert_ends(child, "host = Host(LIB)\n" + call, "", handler)


# ---- failed guarded calls: the layer's report reaches the handler after the export's line

UNKNOWN_HANDLE = [
    (
        "set",
        f"v, k = record(1.0); mark(); host.lib.scipy_set({FAKE}, SCI_OUTPUT, ctypes.byref(v))",
        "",
        "sci_if_set::sci_set(p_sci_base, param, p_sci_var) thrown sci_exception :",
        2,
        "[scipy_set] ::error in sci_if_set()::  %s  info=%d err=%d  \n",
    ),
    (
        "get",
        f"mark(); host.lib.scipy_get({FAKE}, SCI_TYPE)",
        "",
        "sci_if_get::sci_get(p_sci_base, param) thrown sci_exception :",
        2,
        "[scipy_get] ::error in sci_if_get()::  %s  info=%d err=%d  \n",
    ),
    (
        "exec",
        f"mark(); host.lib.scipy_exec({FAKE}, SCI_RESET)",
        "",
        "sci_if_exec::sci_exec(p_sci_base, command) thrown sci_exception :",
        3,
        "[scipy_exec] ::error in sci_if_exec()::  %s  info=%d err=%d  \n",
    ),
    (
        "gen",
        f"v, k = record(clock([1, 0]), VAR_BVEC); mark(); host.lib.scipy_gen({FAKE}, ctypes.byref(v))",
        "",
        "sci_if_gen::sci_gen(p_sci_base, p_sci_var_ce) thrown sci_exception :",
        2,
        "[scipy_gen] ::error in sci_if_gen()::  %s  info=%d err=%d  \n",
    ),
    (
        "proc",
        f"c, k1 = record(clock([1]), VAR_BVEC); x, k2 = record([1.0]); mark();"
        f" host.lib.scipy_proc({FAKE}, ctypes.byref(c), ctypes.byref(x))",
        "",
        "sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) thrown sci_exception :",
        2,
        "[scipy_proc] ::error in sci_if_proc()::  %s  info=%d err=%d \n",
    ),
    (
        "destroy",
        f"mark(); host.lib.scipy_destroy({FAKE})",
        "[scipy_destroy] ..................... \r\n",
        "sci_if_destroy::sci_destroy(p_sci_base) thrown sci_exception :",
        5,
        "[scipy_destroy] ::error in sci_if_destroy()::  %s  info=%d err=%d  \n",
    ),
]


@pytest.mark.parametrize(
    "export,call,opening,layer_line,code,error_line", UNKNOWN_HANDLE, ids=[c[0] for c in UNKNOWN_HANDLE]
)
def test_failed_guarded_call_prints_the_export_line_then_calls_the_handler(
    child, export, call, opening, layer_line, code, error_line
):
    msg = "sci_if_%s - unknown handle" % export
    assert_ends(
        child,
        "host = Host(LIB)\n" + call,
        opening + layer_line + msg + ":0\n" + error_line % (msg, 0, code),
        (msg, 0, code),
    )


CREATE_LINES = (
    "[scipy_create] ..................... \r\n"
    "sci_if_create::sci_create() thrown sci_exception :sci_base::create - unknown type:{0}\n"
    "sci_type = {0} p_sci = 0x0 \r\n"
)


@pytest.mark.parametrize("code", [0, 42, -1])
def test_failed_create_prints_type_and_null_handle_then_ends(child, code):
    c = assert_ends(
        child,
        f"host = Host(LIB)\nmark()\nh = host.create({code})\nprint('RETURNED', flush=True)",
        CREATE_LINES.format(code),
        ("sci_base::create - unknown type", code, 1),
    )
    assert "RETURNED" not in c.stdout


def test_lines_reach_a_file_before_the_process_ends(child):
    # A file is block-buffered: without a flush before abort() the lines would be lost.
    assert_ends(
        child,
        "host = Host(LIB)\nmark()\nhost.create(42)",
        CREATE_LINES.format(42),
        ("sci_base::create - unknown type", 42, 1),
        to_file=True,
    )


# ---- scipy_init and the state before it


def test_init_with_a_null_callback_prints_its_line_and_ends_without_a_handler(child):
    # A handler registered before must not be called either.
    c, after = run(
        child,
        """
        host = Host(LIB)
        addr = ctypes.cast(host._allocator, ctypes.c_void_p).value
        mark()
        print("ALLOC=%016X" % addr, flush=True)
        host.lib.scipy_init(host._allocator, ERROR_HANDLER())
        """,
    )
    first, rest = after.split("\n", 1)
    alloc = first.split("=")[1]
    assert rest == (
        "[scipy_init] :: null pointer exception :: p_allocator = 0x%s p_error_handler = 0x0000000000000000 \n" % alloc
    )
    assert c.handler_calls == []


def test_init_with_a_null_allocator_on_a_fresh_load(child):
    c, after = run(
        child,
        """
        host = Host(LIB, init=False)
        addr = ctypes.cast(host._handler, ctypes.c_void_p).value
        mark()
        print("HANDLER_AT=%016X" % addr, flush=True)
        host.lib.scipy_init(ALLOCATOR(), host._handler)
        """,
    )
    first, rest = after.split("\n", 1)
    assert rest == (
        "[scipy_init] :: null pointer exception :: p_allocator = 0x0000000000000000 p_error_handler = 0x%s \n"
        % first.split("=")[1]
    )
    assert c.handler_calls == []


def test_init_again_replaces_the_handler(child):
    assert_ends(
        child,
        """
        host = Host(LIB)
        second = ERROR_HANDLER(lambda text, info, err: report_error(b"second: " + text, info, err))
        host.lib.scipy_init(host._allocator, second)
        mark()
        host.lib.scipy_get(None, SCI_TYPE)
        """,
        "",
        ("second: [scipy_get] :: null pointer exception ::", 0, 1),
    )


def test_failure_before_init_ends_without_a_handler(child):
    assert_ends(child, "host = Host(LIB, init=False)\nmark()\nhost.lib.scipy_exec(None, SCI_RESET)", "", None)


# ---- roads that need a block that can be created


def test_allocator_returning_null_ends_the_process(child, need):
    need(SCI_BLOCK_FIR)
    assert_ends(
        child,
        "host = Host(LIB, allocator=lambda y: None)\nh = host.create(SCI_BLOCK_FIR)\nmark()\nhost.lib.scipy_get(h, SCI_TYPE)",
        "",
        ("[scipy_alloc_callback] :: null pointer exception ::", 0, 1),
    )


def test_a_call_made_past_the_module_gets_no_buffer_and_ends_as_a_refused_one(child, need):
    # the registered allocator serves the calls the module makes, and no other
    need(SCI_BLOCK_FIR)
    assert_ends(
        child,
        "host = Host(LIB)\nh = host.create(SCI_BLOCK_FIR)\nraw = ctypes.CDLL(LIB)\n"
        "raw.scipy_get.argtypes = [ctypes.c_void_p, ctypes.c_int]\nmark()\nraw.scipy_get(h.address, SCI_TYPE)",
        "",
        ("[scipy_alloc_callback] :: null pointer exception ::", 0, 1),
    )


def test_result_without_allocator_ends_even_though_the_block_call_succeeded(child, need):
    need(SCI_BLOCK_FIR)
    c = assert_ends(
        child,
        "host = Host(LIB, init=False)\nh = host.create(SCI_BLOCK_FIR)\nmark()\nhost.lib.scipy_get(h, SCI_TYPE)",
        "",
        None,
    )
    assert "[scipy_create] +++++++++++++++++++++ \r\n" in c.stdout


def test_block_refusal_reaches_the_handler_with_the_block_message(child, need):
    need(SCI_BLOCK_FIR)
    msg = "sci_fir::set - unknown param"
    assert_ends(
        child,
        "host = Host(LIB)\nh = host.create(SCI_BLOCK_FIR)\nmark()\nhost.set(h, 99, [1.0, 2.0])",
        "\n sci_set exception:%s:0\n" % msg
        + "sci_if_set::sci_set(p_sci_base, param, p_sci_var) thrown sci_exception :%s:0\n" % msg
        + "[scipy_set] ::error in sci_if_set()::  %s  info=0 err=2  \n" % msg,
        (msg, 0, 2),
    )


PROC_CRASH = "sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) CRASHED !!!"


def assert_proc_crash_ends(child, script):
    """The proc after mark() is refused by its block: the layer's crash line, then the export's."""
    assert_ends(
        child,
        script,
        PROC_CRASH + "\n" + "[scipy_proc] ::error in sci_if_proc()::  %s  info=-1 err=-1 \n" % PROC_CRASH,
        (PROC_CRASH, -1, -1),
    )


def test_model_failure_reaches_the_handler_as_the_layer_crash_line(child, need):
    need(SCI_BLOCK_FIR)
    assert_proc_crash_ends(
        child,
        """
        host = Host(LIB)
        h = host.create(SCI_BLOCK_FIR)
        host.set(h, SCI_TAPS, [1.0, 2.0])
        mark()
        host.proc(h, [1, 1], [1.0, 2.0, 3.0])
        """,
    )


def test_binbuff_rows_of_no_bits_are_an_empty_x_that_clock_rows_refuse(child):
    # a 2 x 0 matrix reaches the block as 0 x 0: no rows for the two clock rows, enabled or not;
    # rows of one bit are written whole
    assert_proc_crash_ends(
        child,
        """
        host = Host(LIB)
        b = host.create(SCI_BLOCK_BINBUFF)
        host.set(b, SCI_SIZE, 64)
        host.set(b, SCI_SYMBOL_SIZE, 2)
        assert host.proc(b, [[1, 0], [1, 1]], np.array([[1], [0]], bool)).tolist() == [[False, False], [True, False]]
        mark()
        host.proc(b, np.zeros((2, 2), bool), np.zeros((2, 0), bool))
        """,
    )


def test_empty_matrix_is_no_vector(child, need):
    # 0 x 1 reaches the block as 0 x 0, neither 1 x N nor N x 1; [] is the empty vector
    need(SCI_BLOCK_FIR)
    msg = "sci_var_mat::get_vec() - bad mat size"
    assert_ends(
        child,
        """
        host = Host(LIB)
        h = host.create(SCI_BLOCK_FIR)
        host.set(h, SCI_TAPS, [1.0])
        assert host.proc(h, [], []).shape == (0,)
        mark()
        host.proc(h, [], np.zeros((0, 1)))
        """,
        "\n sci_proc exception:%s:0\n" % msg
        + "sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) thrown sci_exception :%s:0\n" % msg
        + "[scipy_proc] ::error in sci_if_proc()::  %s  info=0 err=2 \n" % msg,
        (msg, 0, 2),
    )


SCI_BLOCK_BERT = 6  # the tester gives a refused command's code as the info


@pytest.mark.parametrize("command", [4, 0])
def test_exec_hands_the_host_command_code_to_the_block(child, command):
    # A code the tester refuses comes back as the info: the code given, no other in its place.
    msg = "sci_bert::exec - unknown command"
    assert_ends(
        child,
        f"host = Host(LIB)\nh = host.create({SCI_BLOCK_BERT})\nmark()\nhost.exec(h, {command})",
        "\n sci_exec exception:%s:%d\n" % (msg, command)
        + "sci_if_exec::sci_exec(p_sci_base, command) thrown sci_exception :%s:%d\n" % (msg, command)
        + "[scipy_exec] ::error in sci_if_exec()::  %s  info=%d err=3  \n" % (msg, command),
        (msg, command, 3),
    )


def test_itpp_refusal_inside_libitpp_reaches_the_handler(child, need):
    # QAM::set_M(8) fails a check compiled into libitpp.so itself: only the library's own,
    # exported IT++ error functions turn that into an exception instead of IT++'s abort.
    need(SCI_BLOCK_QAM_MOD)
    crash = "sci_if_set::sci_set(p_sci_base, param, p_sci_var) CRASHED !!!"
    c = assert_ends(
        child,
        "host = Host(LIB)\nh = host.create(SCI_BLOCK_QAM_MOD)\nmark()\nhost.set(h, SCI_SIZE, 8)",
        crash + "\n" + "[scipy_set] ::error in sci_if_set()::  %s  info=-1 err=-1  \n" % crash,
        (crash, -1, -1),
    )
    assert c.stderr == ""


# Every boolean code passes the adapter's clock-enable check: the call reaches the guarded
# layer, which refuses the handle, not the adapter (whose refusal would be error 3).
BOOLEAN_CE = [
    ("gen_scalar_32", "v, k = record(True, VAR_BOOL); mark(); host.lib.scipy_gen({0}, ctypes.byref(v))", "gen"),
    (
        "gen_matrix_34",
        "v, k = record(np.array([[1], [0]], dtype=bool), VAR_BMAT); mark(); host.lib.scipy_gen({0}, ctypes.byref(v))",
        "gen",
    ),
    (
        "proc_scalar_32",
        "c, k1 = record(True, VAR_BOOL); x, k2 = record([1.0]); mark();"
        " host.lib.scipy_proc({0}, ctypes.byref(c), ctypes.byref(x))",
        "proc",
    ),
    (
        "proc_matrix_34",
        "c, k1 = record(np.array([[1, 1]], dtype=bool), VAR_BMAT); x, k2 = record([1.0, 2.0]); mark();"
        " host.lib.scipy_proc({0}, ctypes.byref(c), ctypes.byref(x))",
        "proc",
    ),
]


@pytest.mark.parametrize("name,call,export", BOOLEAN_CE, ids=[c[0] for c in BOOLEAN_CE])
def test_every_boolean_clock_enable_code_reaches_the_guarded_layer(child, name, call, export):
    msg = "sci_if_%s - unknown handle" % export
    c, after = run(child, "host = Host(LIB)\n" + call.format(FAKE))
    assert c.handler_calls == [(msg, 0, 2)]
    assert "not valid ce" not in after
