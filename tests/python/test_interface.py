"""What the library shows a host: its dynamic symbols and the registration call."""

import re
import subprocess

EXPORTS = {
    "scipy_init", "scipy_create", "scipy_set", "scipy_get",
    "scipy_exec", "scipy_gen", "scipy_proc", "scipy_destroy",
}
# Must stay interposable so that IT++'s own failing checks raise instead of aborting.
ITPP_ERROR_FUNCTIONS = {"itpp::it_assert_f", "itpp::it_error_f"}
# Mangled names inside namespace std (functions, members, local statics, guards): the
# standard library's template instances, which the toolchain may emit weak and visible.
STD_SYMBOL = re.compile(r"^_Z(GV)?Z?N?[KVR]*St")
ITPP_FUNCTION = re.compile(r"^_ZN4itpp(\d+)")


def readable(name):
    m = ITPP_FUNCTION.match(name)
    if m:
        start = m.end()
        return "itpp::" + name[start : start + int(m.group(1))]
    return name


def defined_dynamic_symbols(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True, check=True).stdout
    return [line.split()[-1] for line in out.splitlines() if line.strip()]


def test_only_the_interface_and_the_itpp_error_functions_are_exported(capi):
    ours = {readable(n) for n in defined_dynamic_symbols(capi) if not STD_SYMBOL.match(n)}
    assert ours == EXPORTS | ITPP_ERROR_FUNCTIONS


def test_init_returns_minus_one(host, capi):
    assert host.init_result == -1
    # registering again is allowed and answers the same
    assert host.lib.scipy_init(host._allocator, host._handler) == -1
