"""The general rules of the block reference from Python, for every block type, and their exceptions.

An empty chunk's clock enable is `[]` for a one-column block and a 0 x 2 boolean array for a
two-column one (`[]` there ends the process); where a block reads x as a matrix, an empty x is an
empty matrix too. A vector result comes back as a 1-D array of length 0, a matrix result as a
0 x 0 array whatever its row width, so chunked matrix results are joined with care. A clock enable
of reals or integers is refused by the raw exports. casdec_x without an order, cofdm_sel without a
selection and a bad bit on lsr's unclocked row keep the rules their own way.
"""

import numpy as np
import pytest
from tandrel_host import (
    SCI_BLOCK_CASDEC_X,
    SCI_BLOCK_COFDM_SEL,
    SCI_BLOCK_IQ2AP,
    SCI_BLOCK_LFSR,
    SCI_BLOCK_NCO,
    SCI_BLOCK_VCO,
)

C, R, I, B = np.complex128, np.float64, np.int32, np.bool_

# (name, type, operation, two-column clock enable, x: None for gen, (dtype,) a vector,
#  (dtype, width) a matrix, result: "vector" or "matrix" and its dtype)
BLOCKS = [
    ("fir", 1, "proc", False, (R,), "vector", R),
    ("fir_x", 2, "proc", False, (C,), "vector", C),
    ("lfsr", 3, "gen", False, None, "matrix", B),
    ("counter", 4, "gen", False, None, "vector", B),
    ("lsr", 5, "proc", False, (B, 2), "matrix", B),
    ("bert", 6, "proc", False, (B, 1), "vector", I),
    ("qam_mod", 7, "proc", False, (I,), "vector", C),
    ("qam_dem", 8, "proc", False, (C,), "vector", I),
    ("bin2int", 9, "proc", False, (B, 3), "vector", I),
    ("int2bin", 10, "proc", False, (I,), "matrix", B),
    ("rms", 11, "proc", False, (R,), "vector", R),
    ("rms_x", 12, "proc", False, (C,), "vector", R),
    ("wgn", 13, "gen", False, None, "vector", R),
    ("wgn_x", 14, "gen", False, None, "vector", C),
    ("fir_up", 15, "proc", True, (R,), "vector", R),
    ("fir_up_x", 16, "proc", True, (C,), "vector", C),
    ("amp", 17, "proc", False, (R,), "vector", R),
    ("amp_x", 18, "proc", False, (C,), "vector", C),
    ("mix", 19, "proc", False, (R, 2), "vector", R),
    ("mix_x", 20, "proc", False, (C, 2), "vector", C),
    ("nco", 21, "proc", False, (R,), "matrix", R),
    ("vco", 22, "proc", False, (R,), "matrix", R),
    ("ejp", 23, "proc", False, (R,), "vector", C),
    ("ap2iq", 24, "proc", False, (R, 2), "vector", C),
    ("iq2ap", 25, "proc", False, (C,), "matrix", R),
    ("circbuff_gen", 26, "gen", False, None, "vector", R),
    ("circbuff_proc", 26, "proc", True, (R,), "vector", R),
    ("circbuff_x_gen", 27, "gen", False, None, "vector", C),
    ("circbuff_x_proc", 27, "proc", True, (C,), "vector", C),
    ("psk_mod", 28, "proc", False, (I,), "vector", C),
    ("psk_dem", 29, "proc", False, (C,), "vector", I),
    ("src", 30, "proc", True, (R, 2), "vector", R),
    ("src_x", 31, "proc", True, (C, 2), "vector", C),
    ("casdec_x", 32, "proc", False, (C,), "matrix", C),
    ("cofdm_mod", 33, "proc", False, (C, 272), "matrix", C),
    ("cofdm_dem", 34, "proc", False, (C, 272), "matrix", C),
    ("cofdm_map", 35, "proc", False, (I, 256), "matrix", C),
    ("cofdm_demap", 36, "proc", False, (C, 256), "matrix", I),
    ("cofdm_sel", 37, "proc", False, (C, 256), "matrix", C),
    ("binbuff_gen", 38, "gen", False, None, "matrix", B),
    ("binbuff_proc", 38, "proc", True, (B, 2), "matrix", B),
    ("pam_mod", 39, "proc", False, (I,), "vector", R),
    ("pam_dem", 40, "proc", False, (R,), "vector", I),
    ("tedg_x", 41, "proc", True, (C,), "vector", C),
]
IDS = [b[0] for b in BLOCKS]

# The README's lists: the blocks with a two-column clock enable, and those reading x as a matrix.
README_TWO_COLUMN = {"fir_up", "fir_up_x", "src", "src_x", "tedg_x", "circbuff_proc", "circbuff_x_proc", "binbuff_proc"}
README_MATRIX_X = {"mix", "mix_x", "ap2iq", "src", "src_x", "lsr", "bert", "bin2int", "binbuff_proc",
                   "cofdm_mod", "cofdm_dem", "cofdm_map", "cofdm_demap", "cofdm_sel"}


def empty_x(x):
    return np.zeros((0,) + x[1:], x[0])


def test_the_readme_lists_are_the_blocks_of_each_form():
    assert {b[0] for b in BLOCKS if b[3]} == README_TWO_COLUMN
    assert {b[0] for b in BLOCKS if b[4] is not None and len(b[4]) == 2} == README_MATRIX_X
    assert sorted({b[1] for b in BLOCKS}) == list(range(1, 42))


@pytest.mark.parametrize("name,block,op,two_column,x,result,dtype", BLOCKS, ids=IDS)
def test_empty_chunk_in_the_readme_form(host, name, block, op, two_column, x, result, dtype):
    h = host.create(block)
    ce = np.zeros((0, 2), dtype=bool) if two_column else []
    y = host.gen(h, ce) if op == "gen" else host.proc(h, ce, empty_x(x))
    assert y.shape == ((0,) if result == "vector" else (0, 0))
    assert y.dtype == dtype
    host.destroy(h)


def refused(child, script, text):
    c = child(script)
    assert c.aborted, (c.returncode, c.stdout, c.stderr)
    assert c.handler_calls == [(text, 0, 2)]


TWO_COLUMN = [b for b in BLOCKS if b[3]]


@pytest.mark.parametrize("name,block,op,two_column,x,result,dtype", TWO_COLUMN, ids=[b[0] for b in TWO_COLUMN])
def test_an_empty_list_is_no_two_column_clock_enable(child, name, block, op, two_column, x, result, dtype):
    x_code = "np.zeros((0,) + %r, %r)" % (x[1:], np.dtype(x[0]).name)
    refused(child, "host = Host(LIB); h = host.create(%d); host.proc(h, [], %s)" % (block, x_code),
            "sci_var_bvec::get_bmat() - cast not available")


MATRIX_X = [b for b in BLOCKS if b[4] is not None and len(b[4]) == 2]
VALUE_NAMES = {"float64": ("vec", "mat"), "complex128": ("cvec", "cmat"), "int32": ("ivec", "imat"), "bool": ("bvec", "bmat")}


@pytest.mark.parametrize("name,block,op,two_column,x,result,dtype", MATRIX_X, ids=[b[0] for b in MATRIX_X])
def test_an_empty_vector_is_no_matrix_x(child, name, block, op, two_column, x, result, dtype):
    kind = np.dtype(x[0]).name
    ce = "np.zeros((0, 2), bool)" if two_column else "[]"
    vector, matrix = VALUE_NAMES[kind]
    refused(child, "host = Host(LIB); h = host.create(%d); host.proc(h, %s, np.zeros(0, %r))" % (block, ce, kind),
            "sci_var_%s::get_%s() - cast not available" % (vector, matrix))


# Blocks whose rows are a matrix, each with a chunk it takes as it is made.
ROWS = [
    ("nco", SCI_BLOCK_NCO, lambda n: np.full(n, 0.1)),
    ("vco", SCI_BLOCK_VCO, lambda n: np.full(n, 0.1)),
    ("iq2ap", SCI_BLOCK_IQ2AP, lambda n: np.arange(n) + 1j),
    ("casdec_x", SCI_BLOCK_CASDEC_X, lambda n: np.arange(n) + 0j),
    ("lfsr", SCI_BLOCK_LFSR, None),
]


@pytest.mark.parametrize("name,block,x", ROWS, ids=[r[0] for r in ROWS])
def test_chunked_matrix_results_join_once_the_empty_pieces_are_mended(host, name, block, x):
    xs = None if x is None else x(7)

    def run(h, a, b):
        return host.gen(h, [1] * (b - a)) if x is None else host.proc(h, [1] * (b - a), xs[a:b])

    whole = run(host.create(block), 0, 7)
    h = host.create(block)
    pieces = [run(h, a, b) for a, b in ((0, 3), (3, 3), (3, 7))]
    assert pieces[1].shape == (0, 0) and whole.shape[1] > 0
    with pytest.raises(ValueError):
        np.vstack(pieces)
    width = whole.shape[1]
    assert np.array_equal(np.vstack([p for p in pieces if p.size]), whole)
    assert np.array_equal(np.vstack([p.reshape(-1, width) for p in pieces]), whole)


# Host sends a clock enable as booleans; through the raw exports a record of a real or an
# integer code is refused by the export itself, before any block sees it, with code 3.
RAW_CE = [(b, family) for b in BLOCKS for family in ("real", "integer")]


@pytest.mark.parametrize("name,block,op,two_column,x,result,dtype,family",
                         [b + (f,) for b, f in RAW_CE], ids=["%s-%s" % (b[0], f) for b, f in RAW_CE])
def test_a_raw_clock_enable_of_reals_or_integers_is_refused(child, name, block, op, two_column, x, result, dtype, family):
    code = {"real": 5, "integer": 17}[family] + (1 if two_column else 0)
    ce = "np.ones((3, 2))" if two_column else "np.ones(3)"
    if op == "gen":
        call = "host.lib.scipy_gen(h, ctypes.byref(c))"
    else:
        call = "v, kv = record(np.zeros((3,) + %r, %r)); host.lib.scipy_proc(h, ctypes.byref(c), ctypes.byref(v))" % (
            x[1:], np.dtype(x[0]).name)
    c = child("host = Host(LIB); h = host.create(%d); c, kc = record(%s, %d)\n"
              "ctypes.CDLL(None).fflush(None); print('CALL', flush=True)\n%s\n" % (block, ce, code, call))
    assert c.aborted, (c.returncode, c.stdout, c.stderr)
    assert c.handler_calls == [("[scipy_%s] ::not valid ce exception:: sci_type=" % op, code, 3)]
    assert "sci_if_" not in c.stdout.split("CALL\n", 1)[1]  # the block was never called


def test_casdec_x_without_an_order_returns_each_input_beside_its_clock(host):
    d = host.create(SCI_BLOCK_CASDEC_X)
    y = host.proc(d, [1, 0], [1 + 1j, 2 + 2j])
    assert y.tolist() == [[1 + 1j, 1], [2 + 2j, 0]]


def test_cofdm_sel_without_a_selection_returns_no_rows(host):
    h = host.create(SCI_BLOCK_COFDM_SEL)
    assert host.proc(h, [1, 1, 1], np.zeros((3, 256), complex)).shape == (0, 0)


def test_lsr_refuses_a_bit_2_on_a_row_without_a_clock(child):
    c = child(
        "host = Host(LIB); d = host.create(SCI_BLOCK_LSR)\n"
        "host.set(d, SCI_LENGTH, 2); host.set(d, SCI_SYMBOL_SIZE, 2)\n"
        "host.proc(d, [1, 0, 1], np.array([[0, 0], [2, 0], [0, 0]]))\n"
    )
    assert c.aborted, (c.returncode, c.stdout, c.stderr)
    assert c.handler_calls == [("sci_if_proc::sci_proc(p_sci_base, p_sci_var_ce, p_sci_var_x) CRASHED !!!", -1, -1)]
