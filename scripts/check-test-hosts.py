#!/usr/bin/env python3
"""Checks that each loopback host of a plug-in's device tests is used by one test only.

The device tests start their projectors at the family's fixed port, each on a host of its own
(the Host enum of the folder's DeviceFixtures.h, e.g. tests/OmbrinD/DeviceFixtures.h), so that
ctest can run them at once. Two tests naming one host fail at random when they happen to run
together; this check finds them before that.

Usage: check-test-hosts.py <tests/OmbrinD or tests/KelvraDevice folder>
"""
import collections
import os
import re
import sys

TEST_START = re.compile(r"^(TEST(?:_F|_P)?\([^)]*\))", re.MULTILINE)


def host_names(fixtures_header):
    text = open(fixtures_header, encoding="utf-8").read()
    start = text.find("enum Host : int {")
    if start < 0:
        raise SystemExit(f"{fixtures_header}: no Host enum")
    body = text[start:text.index("};", start)]
    return [name for name in re.findall(r"\b(k\w+)\b", body) if name != "kHostEnd"]


def uses_by_host(folder, names):
    uses = collections.defaultdict(set)
    pattern = re.compile(r"\b(" + "|".join(map(re.escape, names)) + r")\b") if names else None
    for directory, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.endswith(".cpp") or pattern is None:
                continue
            path = os.path.join(directory, name)
            text = open(path, encoding="utf-8", errors="replace").read()
            pieces = TEST_START.split(text)
            owner = f"{os.path.relpath(path, folder)} (outside the tests)"
            for piece in pieces:
                if TEST_START.fullmatch(piece):
                    owner = f"{os.path.relpath(path, folder)} {piece}"
                    continue
                for host in set(pattern.findall(piece)):
                    uses[host].add(owner)
    return uses


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    names = host_names(os.path.join(folder, "DeviceFixtures.h"))
    shared = {host: sorted(owners) for host, owners in uses_by_host(folder, names).items() if len(owners) > 1}
    for host, owners in sorted(shared.items()):
        print(f"{host} is used by {len(owners)} places: " + "; ".join(owners))
    if shared:
        print("Give each of them a host of its own at the end of the Host enum.")
        return 1
    print(f"{len(names)} hosts, each used by one test at most")
    return 0


if __name__ == "__main__":
    sys.exit(main())
