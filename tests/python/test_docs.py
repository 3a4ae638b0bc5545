"""The Python examples of the README and the block reference run and print what they show."""

import os
import re
import sys

import pytest

from doc_blocks import REPO, extract, run

DOCUMENTS = ["README.md", os.path.join("docs", "blocks.md")]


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
    with open(os.path.join(REPO, "docs", "blocks.md"), encoding="utf-8") as f:
        headings = re.findall(r"^## (\S+) \(type (\d+)\)$", f.read(), re.M)
    anchors = {f"{name}-type-{code}" for name, code in headings}
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        links = re.findall(r"\]\(docs/blocks\.md#([^)]+)\)", f.read())
    assert len(set(links)) == 41, "the block table links every type"
    assert sorted(set(links) - anchors) == []
