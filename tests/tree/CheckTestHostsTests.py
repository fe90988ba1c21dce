#!/usr/bin/env python3
"""Tests of the device tests' host check on small folders made for each case."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check-test-hosts.py")

HEADER = """enum Host : int {
    kFirst = 100,
    kSecond,
    kThird,
    kHostEnd
};
"""


def run_on(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in {"DeviceFixtures.h": HEADER, **files}.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckTestHosts(unittest.TestCase):
    def test_hosts_of_their_own_pass(self):
        code, out = run_on({
            "A.cpp": "TEST(A, One) {\n    TestProjector p(kFirst);\n}\nTEST(A, Two) {\n    TestProjector p(kSecond);\n}\n",
            "sub/B.cpp": "TEST_F(B, Three) {\n    TestProjector p(kThird);\n    use(kThird);\n}\n",
        })
        self.assertEqual(code, 0, out)
        self.assertIn("3 hosts", out)

    def test_two_tests_of_one_file_on_one_host_fail(self):
        code, out = run_on({
            "A.cpp": "TEST(A, One) {\n    TestProjector p(kFirst);\n}\nTEST(A, Two) {\n    TestProjector p(kFirst);\n}\n",
        })
        self.assertEqual(code, 1)
        self.assertIn("kFirst is used by 2 places", out)
        self.assertIn("TEST(A, One)", out)
        self.assertIn("TEST(A, Two)", out)

    def test_tests_of_two_files_on_one_host_fail(self):
        code, out = run_on({
            "A.cpp": "TEST(A, One) {\n    TestProjector p(kSecond);\n}\n",
            "sub/B.cpp": "TEST(B, One) {\n    TestProjector p(kSecond);\n}\n",
        })
        self.assertEqual(code, 1)
        self.assertIn("kSecond is used by 2 places", out)

    def test_a_longer_name_is_not_its_prefix(self):
        code, out = run_on({
            "A.cpp": "TEST(A, One) {\n    TestProjector p(kFirst);\n}\nTEST(A, Two) {\n    int kFirstRow = 0;\n}\n",
        })
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
