"""The Python examples of the README, the block reference and the host module's page run and print
what they show; their links lead somewhere; the README's Python section stays a quick start that
points to the page; the page's refusal table holds for each of its examples; and each of the host
module's rules on the page is checked by a test, those below checking the cases no other test
reaches."""

import ast
import collections.abc
import glob
import os
import re
import sys
import tracemalloc

import numpy as np
import pytest
import tandrel_host
from doc_blocks import REPO, extract, run
from tandrel_host import (
    SCI_BLOCK_FIR,
    SCI_RESET,
    SCI_TAPS,
    SCI_TYPE,
    VAR_BVEC,
    VAR_COMPLEX,
    VAR_CVEC,
    VAR_DOUBLE,
    VAR_INT,
    VAR_IVEC,
    VAR_VEC,
    Block,
    Host,
    clock_record,
    record,
)

DOCUMENTS = ["README.md", os.path.join("docs", "blocks.md"), os.path.join("docs", "python-host.md")]
README = os.path.join(REPO, "README.md")
HOST_PAGE = os.path.join(REPO, "docs", "python-host.md")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def section(text, heading):
    """The text under a "## " heading, up to the next one."""
    return text.split("\n## %s\n" % heading, 1)[1].split("\n## ", 1)[0]


@pytest.mark.parametrize("document", DOCUMENTS)
def test_examples_print_what_they_show(document, build_dir):
    path = os.path.join(REPO, document)
    assert extract(path), f"{document} holds no Python example"
    failures = run(build_dir, [path], python=sys.executable)
    assert not failures, "\n\n".join(failures)


def test_a_block_printing_other_than_shown_is_caught(tmp_path, build_dir):
    # the runner itself: a wrong text block and a block that ends the process are both reported
    doc = tmp_path / "doc.md"
    doc.write_text(
        "```python\nprint(1 + 1)\n```\n\n```text\n3\n```\n\n"
        "```python\nimport os\nos.abort()\n```\n"
    )
    failures = run(build_dir, [str(doc)], python=sys.executable)
    assert len(failures) == 2, failures
    assert "prints other than shown" in failures[0] and "-3" in failures[0] and "+2" in failures[0]
    assert "ended the process" in failures[1]


def test_readme_links_reach_a_section_of_the_reference():
    headings = re.findall(r"^## (\S+) \(type (\d+)\)$", read(os.path.join(REPO, "docs", "blocks.md")), re.M)
    sections = {f"{name}-type-{code}" for name, code in headings}
    links = re.findall(r"\]\(docs/blocks\.md#([^)]+)\)", read(README))
    assert len(set(links)) == 41, "the block table links every type"
    assert sorted(set(links) - sections) == []


def without_fences(text):
    return re.sub(r"^```.*?^```", "", text, flags=re.M | re.S)


def anchors(text):
    """The anchors a Markdown renderer gives the headings of text: lower case, punctuation dropped,
    spaces as hyphens, a repeated one numbered."""
    seen, found = collections.Counter(), set()
    for heading in re.findall(r"^#+ (.+?)\s*$", without_fences(text), re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")
        found.add(f"{slug}-{seen[slug]}" if seen[slug] else slug)
        seen[slug] += 1
    return found


@pytest.mark.parametrize("document", DOCUMENTS)
def test_each_local_link_reaches_a_file_and_its_heading(document):
    path = os.path.join(REPO, document)
    prose = re.sub(r"`[^`\n]*`", "", without_fences(read(path)))  # code holds no links
    broken = []
    for target in re.findall(r"\]\(([^)\s]+)\)", prose):
        if re.match(r"\w+:", target):
            continue  # a URL: not this repository's to check
        file, _, anchor = target.partition("#")
        linked = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
        if not os.path.isfile(linked) or (anchor and anchor not in anchors(read(linked))):
            broken.append(target)
    assert broken == []


def test_the_readme_python_section_is_a_quick_start_that_links_the_page():
    # counted as wc -w counts: from the heading to the next one, table markup included
    text = "## Driving a block from Python\n" + section(read(README), "Driving a block from Python")
    assert len(text.split()) <= 1000
    assert "](docs/python-host.md)" in text
    assert "](../README.md#driving-a-block-from-python)" in read(HOST_PAGE), "the page links back"


# ---- the host module's page


def refusals():
    """(what, exception, example) for each example of the refusal table."""
    lines = read(HOST_PAGE).split("\n")
    start = lines.index("| what | exception | example |") + 2
    rows = []
    for line in lines[start:]:
        if not line.startswith("|"):
            break
        what, exception, examples = (cell.strip() for cell in line.strip().strip("|").split(" | "))
        rows += [(what, exception, example) for example in re.findall(r"`([^`]+)`", examples)]
    return rows


REFUSALS = refusals()


class NoLibrary:
    """Stands in for host.lib: nothing may reach the library after a refusal."""

    def __getattr__(self, name):
        def export(*args):
            raise AssertionError(f"{name} was called")

        return export


@pytest.mark.parametrize("what,exception,example", REFUSALS, ids=[f"{r[0][:40]}: {r[2][:50]}" for r in REFUSALS])
def test_each_refusal_in_the_readme_table_raises_before_the_library_and_names_the_argument(
        capi, need, what, exception, example):
    need(SCI_BLOCK_FIR)
    error = {"TypeError": TypeError, "ValueError": ValueError}[exception.split(",")[0]]
    call = ast.parse(example, mode="eval").body
    assert isinstance(call, ast.Call) and call.keywords, "an example marks its refused argument by keyword"
    argument = call.keywords[0].arg
    host = Host(capi)
    f = host.create(SCI_BLOCK_FIR)
    host.set(f, SCI_TAPS, [1.0])
    names = {k: v for k, v in vars(tandrel_host).items() if not k.startswith("_")}
    names.update(np=np, host=host, f=f)
    lib, host.lib = host.lib, NoLibrary()
    try:
        with pytest.raises(error) as raised:
            eval(example, names)
    finally:
        host.lib = lib
    message = str(raised.value)
    assert message.startswith(argument + ": "), message[:300]
    assert len(message) < 400, message[:300]
    if "chained" in exception:
        assert raised.value.__cause__ is not None
    assert host.get(f, SCI_TAPS).tolist() == [1.0]
    host.destroy(f)


# Each rule on the page and the tests that check it (here or in the files beside this one).
RULES = {
    "A value is read as numpy holds it": [
        "test_accepted_value_is_sent_unchanged", "test_bool_bytes_other_than_0_1_are_true_as_numpy_reads_them",
        "test_x_is_read_as_numpy_holds_it", "test_a_number_is_read_as_the_number_it_holds_wherever_it_is_met"],
    "It is read once": [
        "test_an_object_is_asked_for_its_array_once", "test_own_type_arrays_go_as_they_are_and_other_values_as_a_private_copy",
        "test_array_written_by_another_thread_during_the_call_sends_what_was_checked"],
    "Rows are counted as they are met": [
        "test_refused_value_raises_before_any_library_call", "test_every_path_counts_elements_against_one_limit",
        "test_rows_are_counted_before_further_rows_are_made"],
    "Everything is checked before anything reaches the block": [
        "test_refused_value_raises_before_any_library_call",
        "test_each_refusal_in_the_readme_table_raises_before_the_library_and_names_the_argument"],
    "Handles are known by the Host's book": [
        "test_handle_not_of_this_host_is_refused_by_every_call", "test_kept_handle_is_refused_when_a_new_block_takes_its_address",
        "test_a_copy_of_a_handle_is_the_handle_and_none_can_be_pickled",
        "test_raw_destroy_ends_the_block_for_its_host_in_any_form",
        "test_a_block_create_did_not_return_is_refused_as_such_never_as_destroyed"],
    "Messages are bounded": ["test_messages_quote_a_bounded_piece_of_the_value_at_a_bounded_cost"],
    "Nothing a caller gives or makes is tested for truth": ["test_a_host_that_is_false_still_gets_its_own_results_and_failures"],
}


def test_each_rule_of_the_page_is_checked_by_a_test_that_exists():
    # a rule added without a test, or a test renamed away from its rule, leaves a promise unchecked
    rules = re.findall(r"^- \*\*(.+?)\*\*", section(read(HOST_PAGE), "The module's rules"), re.M)
    assert sorted(rules) == sorted(RULES)
    defined = set()
    for path in glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "test_*.py")):
        with open(path, encoding="utf-8") as f:
            defined |= set(re.findall(r"^def (test_\w+)", f.read(), re.M))
    assert {rule: [t for t in tests if t not in defined] for rule, tests in RULES.items()} == {r: [] for r in RULES}


# ---- the rules' cases that no other test reaches


class Recorder:
    """Stands in for host.lib and keeps each export's arguments."""

    def __init__(self):
        self.calls = []

    def __getattr__(self, name):
        return lambda *args: self.calls.append((name, args))


def liar(base):
    """A subclass of base whose conversions, comparisons and truth all say other than what it holds."""
    lies = {
        "__index__": lambda s: 0, "__int__": lambda s: 0, "__float__": lambda s: 0.25,
        "__complex__": lambda s: 0.25j, "__bool__": lambda s: False, "__hash__": lambda s: 0,
        "__eq__": lambda s, o: False, "__ne__": lambda s, o: True,
        "__lt__": lambda s, o: True, "__le__": lambda s, o: True, "__gt__": lambda s, o: True, "__ge__": lambda s, o: True,
    }
    return type("Lying" + base.__name__.capitalize(), (base,), lies)


LIARS = [int, float, complex, np.int64, np.int32, np.uint8, np.float32, np.float64, np.longdouble, np.complex64]


def sent_value(host, f, n):
    var, arr = record(n)
    return var.sci_type, arr.ravel().tolist()


def sent_element(host, f, n):
    var, arr = record([n, n])
    return var.sci_type, arr.ravel().tolist()


def sent_clock(host, f, n):
    var, arr = clock_record([n])
    return var.sci_type, arr.ravel().tolist()


def sent_code(host, f, n):
    return record([1.0], code=n)[0].sci_type


# The Host's methods reach the library through host.lib.run(export, block, a, b): a is the code.


def sent_block_type(host, f, n):
    host.create(n)
    return host.lib.calls[-1][1][2]


def sent_param(host, f, n):
    host.set(f, n, [1.0])
    return host.lib.calls[-1][1][2]


def sent_command(host, f, n):
    host.exec(f, n)
    return host.lib.calls[-1][1][2]


# Where a number is met: the number a liar holds there, and what is sent for an integer, a real
# and a complex liar holding it (or the exception that refuses it).
PLACES = {
    "value": (sent_value, 1, (VAR_INT, [1]), (VAR_DOUBLE, [1.0]), (VAR_COMPLEX, [1 + 0j])),
    "element": (sent_element, 1, (VAR_IVEC, [1, 1]), (VAR_VEC, [1.0, 1.0]), (VAR_CVEC, [1 + 0j, 1 + 0j])),
    "clock_element": (sent_clock, 1, (VAR_BVEC, [True]), (VAR_BVEC, [True]), TypeError),
    "value_code": (sent_code, VAR_VEC, VAR_VEC, TypeError, TypeError),
    "block_type": (sent_block_type, SCI_BLOCK_FIR, SCI_BLOCK_FIR, TypeError, TypeError),
    "param": (sent_param, SCI_TAPS, SCI_TAPS, TypeError, TypeError),
    "command": (sent_command, SCI_RESET, SCI_RESET, TypeError, TypeError),
}


@pytest.mark.parametrize("base", LIARS, ids=[b.__name__ for b in LIARS])
@pytest.mark.parametrize("place", PLACES)
def test_a_number_is_read_as_the_number_it_holds_wherever_it_is_met(capi, need, place, base):
    need(SCI_BLOCK_FIR)
    host = Host(capi)
    f = host.create(SCI_BLOCK_FIR)
    lib, host.lib = host.lib, Recorder()
    send, held, *expected = PLACES[place]
    kind = 2 if issubclass(base, (complex, np.complexfloating)) else 1 if issubclass(base, (float, np.floating)) else 0
    try:
        if expected[kind] is TypeError:
            with pytest.raises(TypeError):
                send(host, f, liar(base)(held))
        else:
            assert send(host, f, liar(base)(held)) == expected[kind]
    finally:
        host.lib = lib
        host.destroy(f)


def presenting(attribute, array):
    """An object that presents array through attribute alone, and the list of reads of it."""
    reads = []

    def read(self):
        reads.append(attribute)
        return (lambda *args, **kw: array) if attribute == "__array__" else getattr(array, attribute)

    return type("Presents", (), {attribute: property(read)})(), reads


@pytest.mark.parametrize("attribute", ["__array__", "__array_interface__", "__array_struct__"])
def test_an_object_is_asked_for_its_array_once(attribute):
    # a second read may give another array than the one checked
    value, reads = presenting(attribute, np.array([[0.5, 2.0]]))
    var, arr = record(value)
    assert arr.tolist() == [[0.5, 2.0]] and (var.rows, var.cols) == (1, 2)
    assert reads == [attribute]


class TooFar(BaseException):
    """Raised past every handler: a row made after the refusal was due."""


class LazyRows(collections.abc.Sequence):
    """2**24 rows of 2**30 elements each, made only when asked for."""

    def __init__(self):
        self.made = 0

    def __len__(self):
        return 2**24

    def __getitem__(self, i):
        if not 0 <= i < 2**24:
            raise IndexError(i)
        self.made += 1
        if self.made > 16:
            raise TooFar(f"row {i} made")
        return range(2**30)


def test_rows_are_counted_before_further_rows_are_made():
    rows = LazyRows()
    with pytest.raises(ValueError, match="^value: "):
        record(rows)
    assert rows.made <= 2, "the second row passes 2**31 - 1 elements"


class SubBlock(Block):
    pass


HANDMADE = {
    "block_without_an_address": lambda host, f: Block(None, host, SCI_BLOCK_FIR),
    "subclass_over_a_live_block": lambda host, f: SubBlock(f.address, host, SCI_BLOCK_FIR),
    "subclass_without_an_address": lambda host, f: SubBlock(None, host, SCI_BLOCK_FIR),
    "subclass_made_without_init": lambda host, f: SubBlock.__new__(SubBlock),
}


@pytest.mark.parametrize("make", HANDMADE)
def test_a_block_create_did_not_return_is_refused_as_such_never_as_destroyed(capi, need, make):
    need(SCI_BLOCK_FIR)
    host = Host(capi)
    f = host.create(SCI_BLOCK_FIR)
    handle = HANDMADE[make](host, f)
    for use in (lambda: host.get(handle, SCI_TYPE), lambda: host.destroy(handle),
                lambda: host.lib.scipy_destroy(handle)):
        with pytest.raises(ValueError, match="^h: .* is not a block of this Host: create did not return it$") as raised:
            use()
        assert "destroyed" not in str(raised.value)
    assert f.alive and host.get(f, SCI_TYPE) == SCI_BLOCK_FIR
    host.destroy(f)


class UnprintableElement:
    def __repr__(self):
        raise RuntimeError("no repr")

    __str__ = __repr__


# (id, value that record refuses, forced code, fragments of the message)
BOUNDED = [
    ("huge_int_element", lambda: [0.5, -(10**5000)], None, ["value: ", "index 1", str((10**5000).bit_length())]),
    ("complex_element", lambda: [1.0, 2j], VAR_VEC, ["value: ", "index 1"]),
    ("long_bytes", lambda: b"\1" * 10**7, None, ["value: ", "10000000"]),
    ("long_str", lambda: "x" * 10**7, None, ["value: ", "10000000"]),
    ("element_whose_repr_raises", lambda: [1.0, UnprintableElement()], None, ["value: ", "index 1"]),
]


@pytest.mark.parametrize("make,code,fragments", [b[1:] for b in BOUNDED], ids=[b[0] for b in BOUNDED])
def test_messages_quote_a_bounded_piece_of_the_value_at_a_bounded_cost(make, code, fragments):
    value = make()
    tracemalloc.start()
    try:
        with pytest.raises((TypeError, ValueError)) as raised:
            record(value, code)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    message = str(raised.value)
    assert len(message) < 400 and all(s in message for s in fragments), message[:400]
    assert peak < 10**6, "the message converted the whole value"


def test_a_host_that_is_false_still_gets_its_own_results_and_failures(child, need):
    # in a child: a result or a failure handed to the wrong Host may end the process
    need(SCI_BLOCK_FIR)
    c = child(
        """
        class EmptyHost(Host):
            def __len__(self):
                return 0

        class EmptyArray(np.ndarray):
            def __len__(self):
                return 0

            def __bool__(self):
                raise AssertionError("the truth of an allocator's result was tested")

        given = []

        def allocator(y):
            given.append(np.zeros(y.rows * y.cols).view(EmptyArray))
            return given[-1]

        def handler(text, info, err):
            report_error(b"empty: " + text, info, err)
            return type("Answer", (int,), {"__bool__": lambda s: 1 / 0})(0)  # an int whose truth is unknown

        empty = EmptyHost(LIB, allocator=allocator, handler=handler)
        other = Host(LIB)  # registered last: where a result would go if no caller were known
        f = empty.create(SCI_BLOCK_FIR)
        empty.set(f, SCI_TAPS, [2.0])
        y = empty.proc(f, [1, 1], [1.0, 3.0])
        print("RESULT", y.tolist(), np.shares_memory(y, given[-1]), other.take())
        sys.stdout.flush()
        empty.lib.scipy_get(None, SCI_TYPE)
        """
    )
    assert "RESULT [2.0, 6.0] True None\n" in c.stdout, (c.returncode, c.stdout, c.stderr)
    assert c.aborted, (c.returncode, c.stdout, c.stderr)
    assert c.handler_calls == [("empty: [scipy_get] :: null pointer exception ::", 0, 1)]
    assert "Traceback" not in c.stderr, c.stderr
