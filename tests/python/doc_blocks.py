"""Runs the Python code blocks of Markdown files and compares what they print with the text shown.

A ```python block is followed by a ```text block holding exactly what it prints, with only blank
lines between or one line of prose ending in ":" ("It prints:"); a Python block with no such block
must print nothing. The blocks of all the files given run
in order in one interpreter and share their names, as a reader pastes them one after the other. They
run in a scratch directory where `build` is the build directory and `hosts` the repository's
hosts, so the paths a reader types from the repository root hold.

    /usr/bin/python3 tests/python/doc_blocks.py --build-dir build README.md docs/blocks.md docs/python-host.md
"""

import argparse
import difflib
import json
import os
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Runs inside the child: every block with its own capture of Python's stdout, a record of each
# result written as soon as it is known, so a block that ends the process is still named.
_CHILD = r"""
import contextlib, io, json, sys
blocks = json.load(open(sys.argv[1]))
out = open(sys.argv[2], "w")
names = {"__name__": "__main__"}
for b in blocks:
    buf = io.StringIO()
    error = None
    try:
        with contextlib.redirect_stdout(buf):
            exec(compile(b["code"], "%s:%d" % (b["file"], b["line"]), "exec"), names)
    except BaseException as e:  # a failing block is a finding, not the runner's end
        import traceback
        error = traceback.format_exc()
    out.write(json.dumps({"printed": buf.getvalue(), "error": error}) + "\n")
    out.flush()
"""


def extract(path):
    """The Python blocks of a Markdown file: dicts with file, line, code and expected output."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    fences = []  # (language, first line number, body)
    i = 0
    while i < len(lines):
        stripped = lines[i].strip()
        if stripped.startswith("```"):
            lang, start, body = stripped[3:].strip(), i + 1, []
            i += 1
            while i < len(lines) and lines[i].strip() != "```":
                body.append(lines[i])
                i += 1
            if i == len(lines):
                raise ValueError("%s:%d: code block never closed" % (path, start))
            fences.append((lang, start, body, i))  # i: the closing fence's index
        i += 1
    blocks = []
    rel = os.path.relpath(path, REPO)
    for n, (lang, start, body, end) in enumerate(fences):
        if lang != "python":
            continue
        expected = ""
        if n + 1 < len(fences):
            nlang, nstart, nbody, _ = fences[n + 1]
            between = lines[end + 1 : nstart - 1]
            prose = [s for s in between if s.strip()]
            if nlang == "text" and (not prose or (len(prose) == 1 and prose[0].rstrip().endswith(":"))):
                expected = "\n".join(nbody) + "\n"
        blocks.append({"file": rel, "line": start + 1, "code": "\n".join(body) + "\n", "expected": expected})
    return blocks


def run(build_dir, paths, python=sys.executable, timeout=600):
    """Runs every block of the files; returns a list of failure texts (empty when all hold)."""
    blocks = [b for p in paths for b in extract(p)]
    with tempfile.TemporaryDirectory() as scratch:
        os.symlink(os.path.abspath(build_dir), os.path.join(scratch, "build"))
        os.symlink(os.path.join(REPO, "hosts"), os.path.join(scratch, "hosts"))
        blocks_file = os.path.join(scratch, "blocks.json")
        results = os.path.join(scratch, "results.jsonl")
        with open(blocks_file, "w") as f:
            json.dump(blocks, f)
        # Whatever the library itself prints goes to this pipe, not into the comparison.
        proc = subprocess.run(
            [python, "-c", _CHILD, blocks_file, results],
            cwd=scratch,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            timeout=timeout,
        )
        with open(results) as f:
            got = [json.loads(line) for line in f]
    failures = []
    for b, r in zip(blocks, got):
        where = "%s:%d" % (b["file"], b["line"])
        if r["error"]:
            failures.append("%s raised:\n%s" % (where, r["error"]))
        elif r["printed"] != b["expected"]:
            diff = difflib.unified_diff(
                b["expected"].splitlines(), r["printed"].splitlines(), "shown", "printed", lineterm=""
            )
            failures.append("%s prints other than shown:\n%s" % (where, "\n".join(diff)))
    if len(got) < len(blocks):
        b = blocks[len(got)]
        failures.append(
            "%s:%d ended the process (status %d):\n%s%s"
            % (b["file"], b["line"], proc.returncode, proc.stdout.decode()[-2000:], proc.stderr.decode()[-2000:])
        )
    elif proc.returncode != 0:
        failures.append("the interpreter ended with status %d:\n%s" % (proc.returncode, proc.stderr.decode()[-2000:]))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build"))
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    failures = run(args.build_dir, args.files)
    for f in failures:
        print(f, end="\n\n")
    count = sum(len(extract(p)) for p in args.files)
    print("%d blocks, %d failing" % (count, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
