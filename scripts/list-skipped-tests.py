#!/usr/bin/env python3
"""Lists the tests of a ctest run that did not run (skipped or disabled), each with its reason,
from the JUnit file that `ctest --output-junit` writes. Prints one line when every test ran."""
import sys
import xml.etree.ElementTree as ElementTree


def reason(case):
    """The reason a test gives for its skip: GTEST_SKIP's message, the SKIPPED: line of a
    wrapper script, or else what ctest recorded."""
    out = case.findtext("system-out") or ""
    lines = [line.strip() for line in out.splitlines()]
    for i, line in enumerate(lines):
        if line.startswith("SKIPPED: "):
            return line[len("SKIPPED: "):]
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1]:
            return lines[i + 1]
    skipped = case.find("skipped")
    if skipped is not None and skipped.get("message"):
        return skipped.get("message")
    return case.get("status", "did not run")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: list-skipped-tests.py CTEST_JUNIT_FILE")
    # ElementTree loads no DTD and resolves no external entity.
    cases = ElementTree.parse(sys.argv[1]).getroot().iter("testcase")
    notrun = [c for c in cases if c.get("status") in ("notrun", "disabled")]
    if not notrun:
        print("Skipped tests: none")
        return
    print(f"Skipped tests ({len(notrun)}):")
    for case in notrun:
        print(f"  {case.get('name')}: {reason(case)}")


if __name__ == "__main__":
    main()
