"""The helper that makes the module's calls refuses a malformed argument with an exception before
anything reaches the library: it is private to the module, but a slip there must never become a
pointer the library follows."""

import numpy as np
import pytest
from tandrel_host import SCI_BLOCK_FIR, SCI_TAPS, VAR_BVEC, VAR_VEC, Host

RECORD = (np.zeros(1), VAR_VEC)
CLOCK = (np.ones(1, bool), VAR_BVEC)

# (name, arguments after the export's name as call takes them: kind, function, handle, a, b, allocator, out)
MALFORMED = [
    ("too_few_arguments", lambda f, h: (1, f, h, SCI_TAPS, RECORD, None), TypeError),
    ("record_not_a_tuple", lambda f, h: (1, f, h, SCI_TAPS, [np.zeros(1), VAR_VEC], None, [None]), TypeError),
    ("record_of_three", lambda f, h: (1, f, h, SCI_TAPS, RECORD + (0,), None, [None]), TypeError),
    ("record_code_not_an_int", lambda f, h: (1, f, h, SCI_TAPS, (np.zeros(1), "5"), None, [None]), TypeError),
    ("record_code_past_a_long", lambda f, h: (1, f, h, SCI_TAPS, (np.zeros(1), 2**70), None, [None]), OverflowError),
    ("record_not_contiguous", lambda f, h: (1, f, h, SCI_TAPS, (np.zeros(4)[::2], VAR_VEC), None, [None]), ValueError),
    ("proc_second_record_not_contiguous", lambda f, h: (5, f, h, CLOCK, (np.zeros((2, 2)).T, VAR_VEC), None, [None]),
     ValueError),
    ("code_past_32_bits", lambda f, h: (2, f, h, 2**32 + SCI_TAPS, None, None, [None]), OverflowError),
    ("code_not_an_int", lambda f, h: (2, f, h, 4.0, None, None, [None]), TypeError),
    ("kind_past_the_table", lambda f, h: (7, f, h, SCI_TAPS, None, None, [None]), ValueError),
    ("kind_below_the_table", lambda f, h: (-1, f, h, SCI_TAPS, None, None, [None]), ValueError),
    ("kind_not_an_int", lambda f, h: ("2", f, h, SCI_TAPS, None, None, [None]), TypeError),
    ("no_function", lambda f, h: (2, None, h, SCI_TAPS, None, None, [None]), ValueError),
    ("handle_not_an_address", lambda f, h: (2, f, "h", SCI_TAPS, None, None, [None]), TypeError),
]


@pytest.fixture
def fir(capi, need):
    need(SCI_BLOCK_FIR)
    host = Host(capi)
    h = host.create(SCI_BLOCK_FIR)
    host.set(h, SCI_TAPS, [0.5])
    yield host, h
    host.destroy(h)


@pytest.mark.parametrize("name,arguments,raised", MALFORMED, ids=[m[0] for m in MALFORMED])
def test_a_malformed_argument_is_refused_before_the_library_is_called(fir, name, arguments, raised):
    host, h = fir
    helper, library = host._library.helper, host._library
    export = "scipy_set" if name.startswith("record") else "scipy_proc" if name.startswith("proc") else "scipy_get"
    with pytest.raises(raised):
        helper.call(export, *arguments(library.addresses[export], h.address))
    assert host.get(h, SCI_TAPS).tolist() == [0.5], "the block is as it was"


def test_out_of_another_kind_leaves_the_outcome_unshared(fir):
    host, h = fir
    helper, library = host._library.helper, host._library
    for out in ((), None, []):
        buffer, rows, cols, code, p_var = helper.call("scipy_get", 2, library.addresses["scipy_get"], h.address,
                                                      SCI_TAPS, None, None, out)
        assert (rows, cols, code) == (1, 1, VAR_VEC) and np.frombuffer(buffer).tolist() == [0.5]
