#!/usr/bin/env python3
"""Holds every file of the tree to the link graph its CMake files declare.

Reads the target manifest that CMake writes at configure time (plyra-targets.txt in the build
folder) and fails when
  - a file of a target includes a header of a target, or of an outside library, that the
    target neither is nor links (directly, or through a public link of what it links);
  - a header that other targets include needs a library that its own target links privately
    (its users would not get that library);
  - a public link is exposed by none of the target's headers (it should be private);
  - an include names a file of the tree that belongs to no target;
  - a deliverable links a deliverable that the architecture does not let it link (LINK_GRAPH),
    or something other than a test links a test double.

Usage: check-includes.py <manifest> [<source root>]
"""

import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")

# Outside libraries, by the first folder (or the file) of their headers, and the link items
# that provide them.
OUTSIDE = [
    (re.compile(r"^xercesc/"), {"XercesC::XercesC"}),
    (re.compile(r"^log4cxx/"), {"log4cxx"}),
    (re.compile(r"^(tbb|oneapi)/"), {"TBB::tbb"}),
    (re.compile(r"^embree3/"), {"embree"}),
    (re.compile(r"^openssl/"), {"OpenSSL::Crypto", "OpenSSL::SSL"}),
    (re.compile(r"^gtest/"), {"GTest::gtest", "GTest::gmock", "GTest::gtest_main", "GTest::gmock_main"}),
    (re.compile(r"^gmock/"), {"GTest::gmock", "GTest::gmock_main"}),
    (re.compile(r"^benchmark/"), {"benchmark::benchmark", "benchmark::benchmark_main"}),
    (re.compile(r"^json/"), {"PkgConfig::jsoncpp"}),
    (re.compile(r"^curl/"), {"CURL::libcurl"}),
    (re.compile(r"^png\.h$"), {"PNG::PNG"}),
    (re.compile(r"^stb/"), {"PkgConfig::stb"}),
    (re.compile(r"^jpeglib\.h$"), {"JPEG::JPEG"}),
    (re.compile(r"^zlib\.h$"), {"ZLIB::ZLIB"}),
    (re.compile(r"^minizip/"), {"PkgConfig::minizip"}),
    (re.compile(r"^lua\.hpp$|^lua\.h$|^lauxlib\.h$|^lualib\.h$"), {"PkgConfig::lua51"}),
    (re.compile(r"^snappy"), {"PkgConfig::snappy"}),
    (re.compile(r"^squish\.h$"), {"squish"}),
    (re.compile(r"^dns_sd\.h$"), {"PkgConfig::dnssd"}),
    (re.compile(r"^xcb/"), {"PkgConfig::xcb"}),
    (re.compile(r"^Imath/"), {"Imath::Imath"}),
    (re.compile(r"^boost/filesystem"), {"Boost::filesystem"}),
    (re.compile(r"^tiny_obj_loader\.h$"), {"tinyobjloader::tinyobjloader"}),
    (re.compile(r"^lapacke\.h$"), {"PkgConfig::lapacke"}),
    (re.compile(r"^pixman\.h$"), {"PkgConfig::pixman"}),
    (re.compile(r"^Qt(Core|Gui|Widgets|Network|Xml|WebSockets|Concurrent|Test|Svg)/|^Q[A-Z]\w*$"), None),
]
QT_MODULES = {"QtCore": "Qt5::Core", "QtGui": "Qt5::Gui", "QtWidgets": "Qt5::Widgets", "QtNetwork": "Qt5::Network",
              "QtXml": "Qt5::Xml", "QtWebSockets": "Qt5::WebSockets", "QtConcurrent": "Qt5::Concurrent",
              "QtTest": "Qt5::Test", "QtSvg": "Qt5::Svg"}
# Qt modules bring the modules they are built on.
QT_BASES = {"Qt5::Gui": {"Qt5::Core"}, "Qt5::Widgets": {"Qt5::Gui", "Qt5::Core"}, "Qt5::Network": {"Qt5::Core"},
            "Qt5::Xml": {"Qt5::Core"}, "Qt5::WebSockets": {"Qt5::Network", "Qt5::Core"},
            "Qt5::Concurrent": {"Qt5::Core"}, "Qt5::Test": {"Qt5::Core"}, "Qt5::Svg": {"Qt5::Gui", "Qt5::Core"},
            "GTest::gmock": {"GTest::gtest"}, "GTest::gtest_main": {"GTest::gtest"},
            "GTest::gmock_main": {"GTest::gmock", "GTest::gtest"}, "benchmark::benchmark_main": {"benchmark::benchmark"}}


# Which deliverables each deliverable may link. The common helpers (FrameworkCommon) and our
# stand-ins for outside libraries (the targets under Platform/) may be linked by any of them.
LINK_GRAPH = {
    "Plyra": {"PlyraLauncher", "PlyraMain", "PlyraControl", "HVLQtGui", "CommonDiagnostics"},
    # The launcher's own code as a static library, which the program and its in-process tests carry:
    # the splash screen and the window run, which shows the main window.
    "PlyraLauncher": {"PlyraMain", "HVLQtGui"},
    "PlyraMain": {"PlyraControl", "PlyraUILogic", "MultiDevice", "DevFlags", "Tessaly", "HVLQtGui",
                  "CommonDiagnostics"},
    # The common widget toolkit and the common diagnostics code, parts of the main window
    # library's deliverable.
    "HVLQtGui": {"DevFlags"},
    "CommonDiagnostics": set(),
    "PlyraUILogic": {"PlyraControl"},
    "PlyraControl": {"PlyraScreen", "Journaling", "DevFlags", "DeviceLink", "OmbrinD", "OmbrinImage"},
    "PlyraScreen": set(),
    "DevFlags": set(),
    "Journaling": set(),
    # The upload of test patterns writes its images as PNG with the image library.
    "Jaydev": {"DevFlags", "OmbrinImage"},
    "ProtocolHub": set(),
    "DeviceLink": {"ProtocolHub"},
    "DeviceFinder": set(),
    "OmbrinD": {"OmbrinDCore", "Jaydev", "DeviceLink", "DevFlags", "OmbrinImage", "OmbrinCodec"},
    # The code of OmbrinD as a static library, which the module and the plug-in's tests carry.
    "OmbrinDCore": {"Jaydev", "DeviceLink", "DevFlags", "OmbrinImage", "OmbrinCodec"},
    # The image library of OmbrinD, a static library that the control library carries too.
    "OmbrinImage": set(),
    # The geometry codec of OmbrinD, a static library of its own.
    "OmbrinCodec": set(),
    "KelvraDevice": {"KelvraDeviceCore", "DeviceFinder", "DevFlags", "KelvraClientApi", "OmbrinCodec"},
    # The code of KelvraDevice as a static library, which the module and the plug-in's tests carry.
    "KelvraDeviceCore": {"DeviceFinder", "DevFlags", "KelvraClientApi", "OmbrinCodec"},
    # The second family's client library, a static library that its plug-in carries.
    "KelvraClientApi": set(),
    "TessalyAutomation": {"TessalyAutomationCore"},
    # The code of TessalyAutomation as a static library, which the shared library, its tests and
    # its benchmark carry.
    "TessalyAutomationCore": set(),
    "Tessaly": {"TessalyCore", "Journaling", "DevFlags", "OmbrinImage", "CommonNetwork"},
    # The code of Tessaly as a static library, which the module and the plug-in's tests carry.
    "TessalyCore": {"Journaling", "DevFlags", "OmbrinImage", "CommonNetwork"},
    # The network helpers of the common code, a static library over the system stand-in.
    "CommonNetwork": set(),
    "Previsor": {"PrevisorCore", "Jaydev"},
    # The code of Previsor as a static library, which the module and the plug-in's tests carry.
    "PrevisorCore": {"Jaydev"},
    "MultiDevice": set(),
    "PhantomProjector": {"PhantomProjectorCore"},
    # The code of PhantomProjector as a static library, which the module and its tests carry.
    "PhantomProjectorCore": set(),
}
# The deliverables a stand-in may build on: the blend-image tools of the device stand-ins sit
# on the image library, the routed communicator on the service client.
STAND_IN_MAY_LINK = {"PlatformDevicesImageTools": {"OmbrinImage"},
                     "PlatformCommunicatorRouted": {"DeviceLink", "ProtocolHub"}}
# Test doubles: only test programs (and other doubles) may link them.
TEST_DOUBLES = {"PlatformTesting", "PlatformTestingRouted", "TransformsTesting"}


class Target:
    def __init__(self, name):
        self.name = name
        self.dir = ""
        self.files = []
        self.links = []
        self.public = []
        self.includes = []


def read_manifest(path):
    targets = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            kind, _, value = line.rstrip("\n").partition("\t")
            if kind == "target":
                current = targets.setdefault(value, Target(value))
            elif kind == "dir":
                current.dir = os.path.normpath(value)
            elif kind == "file":
                current.files.append(os.path.normpath(value))
            elif kind == "link":
                current.links.append(value)
            elif kind == "public":
                current.public.append(value)
            elif kind == "include" and not value.startswith("$<"):
                current.includes.append(os.path.normpath(value))
    return targets


def outside_items(header):
    """The link items that provide an outside header, or None when it is not an outside library's."""
    for pattern, items in OUTSIDE:
        if pattern.search(header):
            if items is not None:
                return items
            module = header.split("/")[0]
            return {QT_MODULES.get(module, "Qt5::Core")} if module in QT_MODULES else {"Qt5::Core"}
    return None


class Checker:
    def __init__(self, targets, root):
        self.targets = targets
        self.root = os.path.normpath(root)
        self.owners = defaultdict(set)
        for t in targets.values():
            for f in t.files:
                self.owners[f].add(t.name)
        self.all_includes = sorted({i for t in targets.values() for i in t.includes if i.startswith(self.root)})
        self.cache = {}
        self.resolved = {}
        self.seen_by = {}
        self.errors = []

    def public_closure(self, name, seen=None):
        seen = set() if seen is None else seen
        result = set()
        items = self.targets[name].public if name in self.targets else QT_BASES.get(name, ())
        for p in items:
            if p in seen:
                continue
            seen.add(p)
            result |= {p} | self.public_closure(p, seen)
        return result

    def allowed(self, name):
        result = {name}
        for link in self.targets[name].links:
            result |= {link} | self.public_closure(link)
        return result

    def exposed(self, name):
        return {name} | self.public_closure(name)

    def includes_of(self, path):
        if path not in self.cache:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    self.cache[path] = INCLUDE.findall(f.read())
            except OSError:
                self.cache[path] = []
        return self.cache[path]

    def resolve(self, including, text, target):
        """The file a quoted include names, searched as the compiler does; None when not in the tree."""
        key = (including, text, target)
        if key not in self.resolved:
            self.resolved[key] = self._resolve(including, text, target)
        return self.resolved[key]

    def _resolve(self, including, text, target):
        candidates = [os.path.dirname(including)]
        visible = [target] + [l for l in self.allowed(target) if l in self.targets]
        for v in visible:
            candidates += self.targets[v].includes
        candidates += self.all_includes
        for folder in candidates:
            path = os.path.normpath(os.path.join(folder, text))
            if os.path.isfile(path):
                return path
        return None

    def check_graph(self):
        platform = os.path.join(self.root, "Platform") + os.sep
        tests = (os.path.join(self.root, "tests") + os.sep, os.path.join(self.root, "bench") + os.sep)
        stand_ins = {n for n, t in self.targets.items() if (t.dir + os.sep).startswith(platform)} - TEST_DOUBLES
        for t in self.targets.values():
            in_tests = (t.dir + os.sep).startswith(tests)
            for link in t.links:
                if link not in self.targets:
                    continue
                if link in TEST_DOUBLES and not in_tests and t.name not in TEST_DOUBLES:
                    self.errors.append(f"{t.name}: links the test double {link}, which only tests may link")
                if t.name in LINK_GRAPH:
                    allowed = LINK_GRAPH[t.name] | stand_ins | {"FrameworkCommon"}
                    if link not in allowed:
                        self.errors.append(f"{t.name}: links {link}, which the architecture does not let it link")
                elif (t.name in stand_ins | {"FrameworkCommon"} and link not in stand_ins | {"FrameworkCommon"}
                      and link not in STAND_IN_MAY_LINK.get(t.name, set())):
                    self.errors.append(f"{t.name}: a stand-in for an outside library links the deliverable {link}")

    def generated_form(self, target, text):
        """A "ui_<Name>.h" that uic makes from a <Name>.ui form of the target itself."""
        match = re.fullmatch(r"ui_(\w+)\.h", text)
        return bool(match) and any(os.path.basename(f) == match.group(1) + ".ui" for f in target.files)

    def rel(self, path):
        return os.path.relpath(path, self.root)

    def run(self):
        edges = []  # (target, file, include text, resolved owner set or outside items, is_outside)
        for t in self.targets.values():
            for f in t.files:
                if not f.endswith(SOURCE_SUFFIXES) or not f.startswith(self.root) or not os.path.isfile(f):
                    continue
                for bracket, text in self.includes_of(f):
                    if bracket == "<":
                        items = outside_items(text)
                        if items is not None:
                            edges.append((t.name, f, text, items, True))
                        continue
                    path = self.resolve(f, text, t.name)
                    if path is None and self.generated_form(t, text):
                        continue
                    if path is None:
                        items = outside_items(text)
                        if items is not None:
                            edges.append((t.name, f, text, items, True))
                        else:
                            self.errors.append(f'{self.rel(f)}: "{text}" is found in none of the folders of the tree')
                        continue
                    owners = self.owners.get(path)
                    if not owners:
                        self.errors.append(f'{self.rel(f)}: "{text}" ({self.rel(path)}) belongs to no target: '
                                           f'list it in the sources of its target')
                        continue
                    edges.append((t.name, f, text, owners, False))

        self.check_graph()

        # Rule 1: every include within what the target links.
        for target, f, text, owners, outside in edges:
            allowed = self.allowed(target)
            if target in owners and not outside:
                continue
            if not (owners & allowed):
                what = " or ".join(sorted(owners))
                kind = "the outside library" if outside else "target"
                self.errors.append(f'{self.rel(f)}: "{text}" is a header of {kind} {what}, '
                                   f'which {target} does not link')

        # A target's public headers: those that another target includes or that nothing includes
        # yet (its interface), and every header of the target that those include in turn. Headers
        # that only the target's own files include are its own business.
        includers = defaultdict(set)
        for target, f, text, owners, outside in edges:
            if not outside:
                path = self.resolve(f, text, target)
                includers[path].add(target)
        public = defaultdict(set)
        pending = []
        for t in self.targets.values():
            for f in t.files:
                if f.endswith((".h", ".hpp", ".inl")) and os.path.isfile(f) and f.startswith(self.root):
                    # Files that several targets compile in are each target's own.
                    outside_users = includers[f] - self.owners[f]
                    if not includers[f] or outside_users:
                        pending.append((f, t.name, sorted(outside_users)))
        while pending:
            path, owner, seen_by = pending.pop()
            if path in public[owner]:
                continue
            public[owner].add(path)
            self.seen_by[path] = seen_by
            for target, f, text, owners, outside in edges:
                if f == path and target == owner and not outside and owner in owners:
                    resolved = self.resolve(f, text, owner)
                    if resolved:
                        pending.append((resolved, owner, seen_by))

        # Rule 2: what a public header needs must reach the target's users.
        for target, f, text, owners, outside in edges:
            if f not in public[target] or (target in owners and not outside):
                continue
            if owners & self.allowed(target) and not (owners & self.exposed(target)):
                users = self.seen_by.get(f)
                seen = f" (seen by {', '.join(users)})" if users else ""
                what = " or ".join(sorted(owners))
                self.errors.append(f'{self.rel(f)}{seen}: "{text}" needs {what}, which {target} '
                                   f'links privately: make it a public link of {target}')

        # Rule 3: a public link must be exposed by one of the target's headers.
        for t in self.targets.values():
            needed = set()
            for target, f, text, owners, outside in edges:
                if target == t.name and f in public[t.name]:
                    needed |= owners
            for p in t.public:
                provides = {p} | self.public_closure(p)
                if not (provides & needed):
                    self.errors.append(f"{t.name}: the public link {p} is exposed by none of its headers: "
                                       f"make it a private link")
        return self.errors


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[2] if len(argv) > 2 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    targets = read_manifest(argv[1])
    errors = Checker(targets, root).run()
    for e in sorted(set(errors)):
        print(e)
    if errors:
        print(f"{len(set(errors))} include(s) break the link graph", file=sys.stderr)
        return 1
    print(f"{len(targets)} targets: every include within the link graph")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
