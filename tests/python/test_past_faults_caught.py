"""The generated tests of the host module catch each fault the module has had: each is put back
into a copy of the module, and test_host_values.py with test_host_threads.py must fail against
that copy (by a failed assertion, or by the process ending where the faulty copy lets a bad
record through).

Each fault is a replacement of lines of the module as it is now; a replacement whose lines are
no longer found fails here, so the table follows the module."""

import concurrent.futures
import os
import subprocess
import sys
import tempfile

import pytest

from conftest import HOST_DIR, no_core_dump

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE = os.path.join(HOST_DIR, "tandrel_host.py")
GENERATED_TESTS = [os.path.join(HERE, "test_host_values.py"), os.path.join(HERE, "test_host_threads.py")]

# name: (what the fault is, the module's lines, the faulty lines)
FAULTS = {
    "clock_matrix_in_memory_order": (
        "a 2-D bool clock enable that is not C-ordered is sent in its memory order",
        "    copy = plain.copy()\n",
        "    copy = plain.copy(order=\"K\")\n",
    ),
    "bool_bytes_sent_raw": (
        "bool bytes other than 0 or 1 are sent as they are",
        "    return copy if zero_one else copy.view(np.uint8).astype(bool)\n",
        "    return copy\n",
    ),
    "count_in_32_bits": (
        "a shape's count is taken in 32 bits",
        "    return size <= INT32_MAX and (size > 0 or max(shape, default=0) <= INT32_MAX)\n",
        "    size, shape = size % 2**32, [d % 2**32 for d in shape]\n"
        "    return size <= INT32_MAX and (size > 0 or max(shape, default=0) <= INT32_MAX)\n",
    ),
    "byte_swapped_read_unswapped": (
        "a byte-swapped array is read without swapping its bytes",
        "        arr = arr.astype(arr.dtype.newbyteorder(\"=\"))\n",
        "        arr = arr.view(arr.dtype.newbyteorder(\"=\"))\n",
    ),
    "reversed_read_forward": (
        "a view of negative step is read as if its memory ran forward",
        "    arr = np.array(plain, order=\"C\", copy=True)\n",
        "    if plain.ndim and min(plain.strides) < 0:\n"
        "        plain = np.lib.stride_tricks.as_strided(plain, strides=[abs(s) for s in plain.strides])\n"
        "    arr = np.array(plain, order=\"C\", copy=True)\n",
    ),
    "numpy_scalar_through_its_methods": (
        "a numpy scalar is read through its own __index__ or __float__",
        "        held = np.asarray(v)  # numpy reads the value stored, asking the scalar nothing\n",
        "        held = np.asarray(v.__index__() if issubclass(kind, np.integer)\n"
        "                          else float(v) if issubclass(kind, np.floating) else v)\n",
    ),
    "array_asked_twice": (
        "an object is asked for its array twice: looked up, then read again by numpy",
        "            return _foreign(name, at, \"reading it as an array\", np.asanyarray, _Presenting(attribute, answer, v))\n",
        "            return _foreign(name, at, \"reading it as an array\", np.asanyarray, v)\n",
    ),
    "calling_host_by_truth": (
        "the calling Host is found by a truth test",
        "        if self.caller is not None:\n            return self.caller\n",
        "        if self.caller:\n            return self.caller\n",
    ),
    "clock_checked_by_size_only": (
        "an own-type clock enable's shape is checked by its size only",
        "        if 1 <= plain.ndim <= 2 and _fits(plain.shape, plain.size):\n",
        "        if 1 <= plain.ndim <= 2 and plain.size <= INT32_MAX:\n",
    ),
    "message_converts_the_whole_int": (
        "a message quotes an int of any size in full",
        "        if n.bit_length() <= _QUOTED_BITS:\n",
        "        if True:\n",
    ),
    "complex_element_not_named": (
        "a complex element is refused without its index",
        "    if i is None:  # an empty complex array is complex all the same\n",
        "    if True:\n",
    ),
    "rows_made_before_counted": (
        "a sequence's rows are all made before any is counted",
        "            items = _Items(_foreign(name, at, \"iterating over it\", iter, seq), n + 1, name, at)\n",
        "            items = list(_Items(_foreign(name, at, \"iterating over it\", iter, seq), n + 1, name, at))\n",
    ),
    "hand_built_block_accepted": (
        "a Block whose address the book holds is accepted, whichever Block it is, by the early check and "
        "by the one made with the call",
        ("    if type(address) is not int or book.get(address) is not block:\n",
         "self.addresses[name], block, a, b, host._booking,\n"),
        ("    if type(address) is not int or address not in book:\n",
         "self.addresses[name], self.blocks.get(_BLOCK_ADDRESS(block), block), a, b, host._booking,\n"),
    ),
    "layout_read_twice": (
        "an exact array's layout is read from the array itself, which another thread may change",
        "        plain = value.view()  # this view's layout is fixed: another thread may change value's\n",
        "        plain = value\n",
    ),
    "subclass_read_through_its_attributes": (
        "an ndarray subclass is read through what it says of its own dtype",
        "    plain = np.ndarray.view(given, np.ndarray)\n    if len(at) + plain.ndim > 2:\n",
        "    plain = np.ndarray.view(given, np.ndarray).astype(given.dtype, copy=False)\n"
        "    if len(at) + plain.ndim > 2:\n",
    ),
    # sizes past the module's size branches: 16, 64 and 4096 elements
    "bool_bytes_of_17_to_4096_looked_at_in_part": (
        "a bool array of 17 to 4096 elements is checked for bytes other than 0 or 1 in its first 16 only",
        "        zero_one = not copy.tobytes().translate(None, b\"\\0\\1\")\n",
        "        zero_one = not copy.tobytes()[:16].translate(None, b\"\\0\\1\")\n",
    ),
    "bool_bytes_past_4096_looked_at_in_part": (
        "a bool array of more than 4096 elements is checked for bytes other than 0 or 1 in its first 4096 only",
        "        zero_one = not (copy.view(np.uint8) > 1).any()\n",
        "        zero_one = not (copy.view(np.uint8).reshape(-1)[:4096] > 1).any()\n",
    ),
    "zero_one_judged_by_the_first_64": (
        "elements are judged 0 or 1 by the first 64 of them, at any size",
        "    if arr.size <= 64 and set(arr.tolist() if arr.ndim == 1 else arr.ravel().tolist()) <= {0, 1}:\n",
        "    if set(arr.ravel()[:64].tolist()) <= {0, 1}:\n",
    ),
    "refused_element_looked_for_in_the_first_4096": (
        "a refused element is looked for among the first 4096 elements only",
        "    k = int(flat.argmax()) if flat.size else 0\n",
        "    k = int(flat[:4096].argmax()) if flat.size else 0\n",
    ),
    "refused_element_past_4096_named_within_its_block": (
        "a refused element past the first 4096 is named by its place within its block of 4096",
        "    return tuple(int(j) for j in np.unravel_index(k, flags.shape))\n",
        "    return tuple(int(j) for j in np.unravel_index(k % 4096, flags.shape))\n",
    ),
    "refused_element_named_in_fortran_order": (
        "a matrix's first refused element is found in C order but named in Fortran order",
        "    return tuple(int(j) for j in np.unravel_index(k, flags.shape))\n",
        "    return tuple(int(j) for j in np.unravel_index(k, flags.shape, order=\"F\"))\n",
    ),
    # masked arrays in every layout
    "mask_read_in_memory_order": (
        "a masked array's mask is read in its memory order, not in C order",
        "            bits = bits.view(np.uint8).reshape(plain.shape)\n",
        "            bits = bits.view(np.uint8).ravel(order=\"K\").reshape(plain.shape)\n",
    ),
    "masked_element_named_one_further": (
        "a masked element is named one place further on",
        "            return _first(bits)\n",
        "            found = _first(bits)\n"
        "            return found if not found else found[:-1] + (found[-1] + 1,)\n",
    ),
    # codes, and types whose metaclass raises or lies
    "code_shape_refused_as_value_error": (
        "a code of three dimensions or past a record's size is refused as a value would be, with ValueError",
        "            except (TypeError, ValueError):  # no number as numpy holds it, whatever its shape or size\n",
        "            except TypeError:\n",
    ),
    "type_lookups_unguarded": (
        "a type whose metaclass raises on lookups lets its exception out unnamed",
        "        if not _foreign(name, at, \"looking at its type\", _read_as_a_sequence, kind):\n",
        "        if not _read_as_a_sequence(kind):\n",
    ),
    "types_known_by_hash": (
        "a number's type is known by hashing and comparing it, as its metaclass says",
        "    if id(kind) in _PLAIN_IDS:\n        return v\n",
        "    if kind in _PLAIN:\n        return v\n",
    ),
    # results as the docs describe them
    "bool_result_as_bytes": (
        "a boolean vector or matrix result comes back as bytes",
        "        return out.view(np.bool_) if code in _BOOL_CODES else out\n",
        "        return out\n",
    ),
    "bool_scalar_as_int": (
        "a boolean scalar result comes back as an int",
        "            return bool(v) if code == VAR_BOOL else v\n",
        "            return v\n",
    ),
    "matrix_result_flat": (
        "a matrix result comes back flat",
        "        out = a.buffer.reshape(a.rows, a.cols) if code in _MATRIX_CODES else a.buffer\n",
        "        out = a.buffer\n",
    ),
    # several Hosts and threads
    "raw_result_shared_across_threads": (
        "the result a raw call leaves for take() is one for all threads",
        "        self._local = threading.local()  # the result of a raw call, per thread, until take()\n",
        "        self._local = type(\"Shared\", (), {})()\n",
    ),
    "buffers_from_the_last_registered_host": (
        "a result's buffer comes from the allocator of the Host that registered last",
        "host._booking,\n                                        host._allocation_hook)\n",
        "host._booking,\n                                        self.registered()._allocation_hook)\n",
    ),
}


def _changes(old, new):
    """A fault's changes as (old, new) pairs: one, or one per place where two checks guard alike."""
    return list(zip(old, new)) if isinstance(old, tuple) else [(old, new)]


def _faulty_copy(directory, original, old, new):
    faulty = original
    for part, faulty_part in _changes(old, new):
        found = original.count(part)
        assert found == 1, "the module has these lines %d times, not once:\n%s" % (found, part)
        faulty = faulty.replace(part, faulty_part)
    path = os.path.join(directory, "tandrel_host.py")
    compile(faulty, path, "exec")  # a copy that does not compile would fail every run, caught or not
    with open(path, "w", encoding="utf-8") as f:
        f.write(faulty)


def _run_against(directory, capi):
    env = dict(os.environ, TANDREL_HOST_DIR=directory, PYTHONDONTWRITEBYTECODE="1")
    argv = [sys.executable, "-m", "pytest", "-x", "-q", "-p", "no:cacheprovider", *GENERATED_TESTS, "--capi", capi]
    try:
        run = subprocess.run(argv, cwd=HERE, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=900, preexec_fn=no_core_dump)
    except subprocess.TimeoutExpired:
        return None, "ran past 900 s"
    return run.returncode, run.stdout.decode(errors="replace")


@pytest.fixture(scope="module")
def outcomes(capi):
    """Every faulty copy run at once: each run takes seconds, the whole set no longer."""
    with open(MODULE, encoding="utf-8") as f:
        original = f.read()
    with tempfile.TemporaryDirectory() as top:
        directories = {}
        for name, (_, old, new) in FAULTS.items():
            directories[name] = os.path.join(top, name)
            os.mkdir(directories[name])
            _faulty_copy(directories[name], original, old, new)
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(2, os.cpu_count() or 2)) as pool:
            futures = {name: pool.submit(_run_against, d, capi) for name, d in directories.items()}
            return {name: future.result() for name, future in futures.items()}


@pytest.mark.parametrize("name", sorted(FAULTS))
def test_generated_test_catches_the_fault_put_back(outcomes, name):
    returncode, output = outcomes[name]
    assert returncode not in (0, 5), "the generated test let this fault through: %s\n%s" % (FAULTS[name][0], output[-3000:])


def test_each_fault_is_put_back_as_a_change_of_the_module():
    with open(MODULE, encoding="utf-8") as f:
        original = f.read()
    for name, (_, old, new) in FAULTS.items():
        for part, faulty_part in _changes(old, new):
            found = original.count(part)
            assert part != faulty_part and found == 1, "%s: the lines are found %d times" % (name, found)
