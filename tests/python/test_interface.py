"""What the library shows a host: its dynamic symbols and the registration call."""

import subprocess

EXPORTS = {
    "scipy_init", "scipy_create", "scipy_set", "scipy_get",
    "scipy_exec", "scipy_gen", "scipy_proc", "scipy_destroy",
}
# Must stay interposable so that IT++'s own failing checks raise instead of aborting.
ITPP_ERROR_FUNCTIONS = {"itpp::it_assert_f", "itpp::it_error_f"}


def defined_dynamic_symbols(path):
    out = subprocess.run(
        ["nm", "-D", "--defined-only", "--demangle", path], capture_output=True, text=True, check=True
    ).stdout
    # "address type name", the demangled name possibly holding blanks
    return [line.split(" ", 2)[2] for line in out.splitlines() if line.count(" ") >= 2]


def test_only_the_interface_and_the_itpp_error_functions_are_exported(capi):
    names = defined_dynamic_symbols(capi)
    # Standard-library template instances may be emitted weak; everything else is ours.
    ours = {n.split("(")[0] for n in names if not n.startswith("std::")}
    assert ours == EXPORTS | ITPP_ERROR_FUNCTIONS


def test_init_returns_minus_one(host, capi):
    assert host.init_result == -1
    # registering again is allowed and answers the same
    assert host.lib.scipy_init(host._allocator, host._handler) == -1
