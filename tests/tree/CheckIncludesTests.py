#!/usr/bin/env python3
"""Tests of the include check on small trees made for each case."""

import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check-includes.py")
spec = importlib.util.spec_from_file_location("check_includes", SCRIPT)
check_includes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_includes)


def make_tree(root, files, targets):
    """files: {relative path: text}; targets: [(name, dir, [files], [links], [public links])]."""
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    lines = []
    for name, folder, sources, links, public in targets:
        lines.append(f"target\t{name}")
        lines.append(f"dir\t{os.path.join(root, folder)}")
        lines += [f"file\t{os.path.join(root, s)}" for s in sources]
        lines += [f"link\t{l}" for l in links + public]
        lines += [f"public\t{p}" for p in public]
        for top in ("Framework", "Source", "Platform"):
            lines.append(f"include\t{os.path.join(root, top)}")
    manifest = os.path.join(root, "plyra-targets.txt")
    with open(manifest, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return manifest


def errors_of(files, targets):
    with tempfile.TemporaryDirectory() as root:
        manifest = make_tree(root, files, targets)
        return check_includes.Checker(check_includes.read_manifest(manifest), root).run()


# A small tree: the common helpers, the screen library and the control library.
BASE_FILES = {
    "Framework/Common/Point.h": "#pragma once\n#include <vector>\n",
    "Source/PlyraScreen/FlatScreen.h": '#pragma once\n#include "Common/Point.h"\n',
    "Source/PlyraScreen/FlatScreen.cpp": '#include "PlyraScreen/FlatScreen.h"\n#include <embree3/rtcore.h>\n',
    "Source/PlyraControl/blend/Blend.h": "#pragma once\nclass FlatScreen;\n",
    "Source/PlyraControl/blend/Blend.cpp": '#include "PlyraControl/blend/Blend.h"\n'
                                           '#include "PlyraScreen/FlatScreen.h"\n',
}
COMMON = ("FrameworkCommon", "Framework/Common", ["Framework/Common/Point.h"], [], [])
SCREEN = ("PlyraScreen", "Source/PlyraScreen", ["Source/PlyraScreen/FlatScreen.h", "Source/PlyraScreen/FlatScreen.cpp"],
          ["embree"], ["FrameworkCommon"])
CONTROL = ("PlyraControl", "Source/PlyraControl",
           ["Source/PlyraControl/blend/Blend.h", "Source/PlyraControl/blend/Blend.cpp"], ["PlyraScreen"], [])


class IncludeCheck(unittest.TestCase):
    def test_a_tree_within_its_link_graph_passes(self):
        self.assertEqual(errors_of(BASE_FILES, [COMMON, SCREEN, CONTROL]), [])

    def test_faults_are_named_with_file_header_and_target(self):
        cases = [
            ("header of a target that is not linked",
             dict(BASE_FILES, **{"Source/PlyraScreen/FlatScreen.cpp":
                                 '#include "PlyraScreen/FlatScreen.h"\n#include "PlyraControl/blend/Blend.h"\n'}),
             [COMMON, SCREEN, CONTROL],
             'Source/PlyraScreen/FlatScreen.cpp: "PlyraControl/blend/Blend.h" is a header of target PlyraControl, '
             'which PlyraScreen does not link'),
            ("outside library that is not linked",
             dict(BASE_FILES, **{"Source/PlyraControl/blend/Blend.cpp":
                                 '#include "PlyraControl/blend/Blend.h"\n#include <tbb/parallel_for.h>\n'}),
             [COMMON, SCREEN, CONTROL],
             'Source/PlyraControl/blend/Blend.cpp: "tbb/parallel_for.h" is a header of the outside library TBB::tbb, '
             'which PlyraControl does not link'),
            ("private link of a linked target is not reached",
             dict(BASE_FILES, **{"Source/PlyraControl/Uses.cpp": '#include "Common/Point.h"\n'}),
             [COMMON, ("PlyraScreen", SCREEN[1], SCREEN[2], ["embree", "FrameworkCommon"], []),
              ("PlyraControl", CONTROL[1], CONTROL[2] + ["Source/PlyraControl/Uses.cpp"], ["PlyraScreen"], [])],
             'Source/PlyraControl/Uses.cpp: "Common/Point.h" is a header of target FrameworkCommon, which '
             'PlyraControl does not link'),
            ("public header that needs a private link",
             BASE_FILES,
             [COMMON, ("PlyraScreen", SCREEN[1], SCREEN[2], ["embree", "FrameworkCommon"], []), CONTROL],
             'Source/PlyraScreen/FlatScreen.h (seen by PlyraControl): "Common/Point.h" needs FrameworkCommon, which '
             'PlyraScreen links privately: make it a public link of PlyraScreen'),
            ("public link that no header needs",
             BASE_FILES,
             [COMMON, ("PlyraScreen", SCREEN[1], SCREEN[2], [], ["FrameworkCommon", "embree"]), CONTROL],
             "PlyraScreen: the public link embree is exposed by none of its headers: make it a private link"),
            ("header listed in no target",
             dict(BASE_FILES, **{"Source/PlyraControl/blend/Hidden.h": "#pragma once\n",
                                 "Source/PlyraControl/blend/Blend.cpp":
                                 '#include "PlyraControl/blend/Blend.h"\n#include "Hidden.h"\n'}),
             [COMMON, SCREEN, CONTROL],
             'Source/PlyraControl/blend/Blend.cpp: "Hidden.h" (Source/PlyraControl/blend/Hidden.h) belongs to no '
             'target: list it in the sources of its target'),
            ("include that names no file",
             dict(BASE_FILES, **{"Source/PlyraControl/blend/Blend.cpp":
                                 '#include "PlyraControl/blend/Blend.h"\n#include "PlyraControl/Missing.h"\n'}),
             [COMMON, SCREEN, CONTROL],
             'Source/PlyraControl/blend/Blend.cpp: "PlyraControl/Missing.h" is found in none of the folders of the '
             'tree'),
            ("link against the architecture",
             BASE_FILES,
             [COMMON, ("PlyraScreen", SCREEN[1], SCREEN[2], ["embree", "PlyraControl"], ["FrameworkCommon"]), CONTROL],
             "PlyraScreen: links PlyraControl, which the architecture does not let it link"),
            ("test double outside the tests",
             dict(BASE_FILES, **{"Platform/Testing/FakeDevice.h": "#pragma once\n"}),
             [COMMON, SCREEN, ("PlatformTesting", "Platform/Testing", ["Platform/Testing/FakeDevice.h"], [], []),
              ("PlyraControl", CONTROL[1], CONTROL[2], ["PlyraScreen", "PlatformTesting"], [])],
             "PlyraControl: links the test double PlatformTesting, which only tests may link"),
        ]
        for name, files, targets, expected in cases:
            with self.subTest(name):
                self.assertIn(expected, errors_of(files, targets))

    def test_a_test_may_link_test_doubles_and_whatever_it_includes(self):
        files = dict(BASE_FILES, **{"Platform/Testing/FakeDevice.h": "#pragma once\n",
                                    "tests/PlyraControl/BlendTests.cpp":
                                    '#include "PlyraControl/blend/Blend.h"\n#include "Testing/FakeDevice.h"\n'
                                    '#include <gtest/gtest.h>\n'})
        targets = [COMMON, SCREEN, CONTROL,
                   ("PlatformTesting", "Platform/Testing", ["Platform/Testing/FakeDevice.h"], [], []),
                   ("PlyraControlTests", "tests/PlyraControl", ["tests/PlyraControl/BlendTests.cpp"],
                    ["PlyraControl", "PlatformTesting", "GTest::gmock"], [])]
        self.assertEqual(errors_of(files, targets), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
