"""The helper that makes the module's calls refuses a malformed argument with an exception before
anything reaches the library: it is private to the module, but a slip there must never become a
pointer the library follows."""

import numpy as np
import pytest
from tandrel_host import SCI_BLOCK_FIR, SCI_TAPS, VAR_BVEC, VAR_VEC, Block, Host

RECORD = (np.zeros(1), VAR_VEC)
CLOCK = (np.ones(1, bool), VAR_BVEC)

# (name, export, arguments after the export's name as call takes them from (function, block,
# booking): kind, function, block, a, b, booking, allocator; what it raises)
MALFORMED = [
    ("too_few_arguments", "scipy_get", lambda f, h, bk: (2, f, h, SCI_TAPS, None, bk), TypeError),
    ("record_not_a_tuple", "scipy_set", lambda f, h, bk: (1, f, h, SCI_TAPS, [np.zeros(1), VAR_VEC], bk, None),
     TypeError),
    ("record_of_three", "scipy_set", lambda f, h, bk: (1, f, h, SCI_TAPS, RECORD + (0,), bk, None), TypeError),
    ("record_code_not_an_int", "scipy_set", lambda f, h, bk: (1, f, h, SCI_TAPS, (np.zeros(1), "5"), bk, None),
     TypeError),
    ("record_code_past_a_long", "scipy_set", lambda f, h, bk: (1, f, h, SCI_TAPS, (np.zeros(1), 2**70), bk, None),
     OverflowError),
    ("record_not_contiguous", "scipy_set",
     lambda f, h, bk: (1, f, h, SCI_TAPS, (np.zeros(4)[::2], VAR_VEC), bk, None), ValueError),
    ("second_record_not_contiguous", "scipy_proc",
     lambda f, h, bk: (5, f, h, CLOCK, (np.zeros((2, 2)).T, VAR_VEC), bk, None), ValueError),
    ("code_past_32_bits", "scipy_get", lambda f, h, bk: (2, f, h, 2**32 + SCI_TAPS, None, bk, None), OverflowError),
    ("code_not_an_int", "scipy_get", lambda f, h, bk: (2, f, h, 4.0, None, bk, None), TypeError),
    ("kind_past_the_table", "scipy_get", lambda f, h, bk: (7, f, h, SCI_TAPS, None, bk, None), ValueError),
    ("kind_below_the_table", "scipy_get", lambda f, h, bk: (-1, f, h, SCI_TAPS, None, bk, None), ValueError),
    ("kind_not_an_int", "scipy_get", lambda f, h, bk: ("2", f, h, SCI_TAPS, None, bk, None), TypeError),
    ("no_function", "scipy_get", lambda f, h, bk: (2, None, h, SCI_TAPS, None, bk, None), ValueError),
    ("booking_not_a_tuple", "scipy_get", lambda f, h, bk: (2, f, h, SCI_TAPS, None, list(bk), None), TypeError),
    ("booking_without_a_dict", "scipy_get", lambda f, h, bk: (2, f, h, SCI_TAPS, None, (None,) + bk[1:], None),
     TypeError),
]


@pytest.fixture
def fir(capi, need):
    need(SCI_BLOCK_FIR)
    host = Host(capi)
    h = host.create(SCI_BLOCK_FIR)
    host.set(h, SCI_TAPS, [0.5])
    yield host, h
    host.destroy(h)


@pytest.mark.parametrize("name,export,arguments,raised", MALFORMED, ids=[m[0] for m in MALFORMED])
def test_a_malformed_argument_is_refused_before_the_library_is_called(fir, name, export, arguments, raised):
    host, h = fir
    library = host._library
    with pytest.raises(raised):
        library.helper.call(export, *arguments(library.addresses[export], h, host._booking))
    assert host.get(h, SCI_TAPS).tolist() == [0.5], "the block is as it was"


def test_a_block_the_book_does_not_name_is_not_called(fir):
    # the helper asks the book itself, in the same step as the call
    host, h = fir
    library = host._library
    never_made = Block.__new__(Block)
    subclass = type("B", (Block,), {})
    lookalike = subclass.__new__(subclass)
    object.__setattr__(lookalike, "_address", h.address)
    for block in (never_made, lookalike, h.address):
        with pytest.raises(library.helper.NotBooked):
            library.helper.call("scipy_get", 2, library.addresses["scipy_get"], block, SCI_TAPS, None, host._booking,
                                None)
    assert host.get(h, SCI_TAPS).tolist() == [0.5]
