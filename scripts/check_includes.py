#!/usr/bin/env python3
"""Checks that every #include "..." of the tree follows the layering.

    check_includes.py [ROOT]     checks the tree at ROOT (default: this checkout)
    check_includes.py --self-test
                                 checks the fixture tree in testdata/layering and
                                 compares what it finds with its expected.txt

Dependencies point downward only: app -> kit, pelindor, terrain_engine -> qlx
-> platform. The tables below are the whole rule; an include they do not allow
is printed as "file:line: includes "target": why" and the exit status is 1.
Folders of the base library, and the areas of pelindor/ and app/, must not
include each other in a cycle; tests are left out of that check, since a test
may use another folder's test support.

Within the layers, each area (a folder whose CMakeLists.txt declares a library
with pelindor_module(<name> DEPENDS ...)) includes only itself and the areas it
declares, directly or through them: the build links nothing else.

Inside app/, a header that declares a screen class (a view, a view
controller, a cell, a layer: see SCREEN_BASES) is included by another area
only from the roof (SCREEN_INCLUDERS); the floor, app/common, holds no screen
and includes no other app area.

Test support (a layer's testing/ folder, declared with
pelindor_test_support(<name> DEPENDS ...), and the *TestSupport.h headers) is
for tests only: production code never includes it, and a test includes a
testing/ folder only when its area names it in TEST_DEPENDS, directly or
through the test support named there.

SQLite and libcurl are included and called only at their edges
(LIBRARY_EDGES), and only the places of PRINTS_ALLOWED write on the standard
streams directly: the rest reports through the diagnostics seam.
"""

import fnmatch
import os
import re
import sys

# What each layer may include besides itself. A layer is a top-level folder,
# or a sub-folder named here on its own.
LAYERS = {
    "app": ["kit", "pelindor", "terrain_engine", "qlx", "platform"],
    "kit": ["qlx", "platform"],
    "pelindor": ["qlx", "platform"],
    "terrain_engine": [],
    # The platform only through QLX_PLATFORM below.
    "qlx": [],
    "platform": [],
    # Small owners and codecs every layer may use: they include nothing of
    # the project but each other.
    "platform/codec": [],
    "platform/posix": [],
    # The diagnostics seam (DIAGNOSTICS below).
    "platform/diagnostics": [],
    "tools": ["kit", "pelindor", "terrain_engine", "qlx", "platform"],
    "fuzz": ["app", "kit", "pelindor", "terrain_engine", "qlx", "platform"],
    "bench": ["app", "kit", "pelindor", "terrain_engine", "qlx", "platform", "tools"],
}

# Every layer may include these, but for the self-contained ones.
SHARED = ["platform/codec", "platform/posix"]
# Layers that include nothing of the project but themselves.
SELF_CONTAINED = ["terrain_engine", "platform/diagnostics"]
# The diagnostics seam, a library of its own: every layer but the
# self-contained ones reports through it, qlx/core included, which the shared
# folders do not reach.
DIAGNOSTICS = "platform/diagnostics"

# Arrows no other table can allow: (from, to, why).
FORBIDDEN = [
    ("qlx/core/*", "platform/*", "qlx/core includes nothing of platform/"),
    ("pelindor/*", "platform/ui/*", "the domain code never includes the user interface"),
]

# Arrows between layers that the LAYERS table does not allow, for one folder
# only: (from, to, why).
LAYER_ARROWS = [
    ("pelindor/terrain/*", "terrain_engine/*",
     "the elevation sampler opens the installed terrain packages in a terrain engine of its own"),
]

# Where the base library reaches the platform: the services its own areas are
# built on. (from, [to...], why).
QLX_PLATFORM = [
    ("qlx/bridge/*", ["platform/foundation/*"],
     "the Foundation bridge converts base values to platform values and back"),
    ("qlx/eventloop/*", ["platform/foundation/*"],
     "the event loop runs on the platform's run loop, timers and notification centre"),
    ("qlx/timer/*", ["platform/foundation/*"],
     "a base timer is a platform timer on the run loop"),
    ("qlx/alert/*", ["platform/foundation/*", "platform/ui/AlertPresenter.h",
                     "platform/ui/UIAlertView.h", "platform/ui/UIAlertViewDelegate.h"],
     "the user alert shows a platform alert view and waits in a nested run loop"),
    ("qlx/document/*", ["platform/foundation/*"],
     "the settings store mirrors the platform's user defaults"),
    ("qlx/storage/*", ["platform/foundation/*"],
     "storage paths resolve the platform's folders through its file manager"),
    ("qlx/localisation/*", ["platform/foundation/*"],
     "localisation reads the bundle's dictionaries and answers platform strings"),
    ("qlx/device/*", ["platform/foundation/*", "platform/keychain/*", "platform/device/*",
                      "platform/ui/UIDevice.h"],
     "device identity: the identifier kept in the keychain, and the device's facts "
     "(its user-visible name is UIDevice's)"),
    ("qlx/net/*", ["platform/foundation/*", "platform/dnssd/*"],
     "service publication and discovery go through the platform's DNS-SD"),
    ("qlx/files/*", ["platform/foundation/NSStringNormalization.h"],
     "file names are normalised to Unicode form C by the platform"),
    ("qlx/draw/*", ["platform/graphics/*"],
     "the drawing primitives draw through the platform's contexts, paths, images and fonts"),
    ("qlx/client/*", ["platform/foundation/*", "platform/reachability/*"],
     "connectivity follows the platform's reachability monitor, started on the main run loop"),
    ("qlx/crypto/NSDataMask.*", ["platform/foundation/NSData.h", "platform/foundation/Ref.h"],
     "the blob masking is a category of the platform's data class"),
]

# Tests of the base library may also point the simulated device, its clock
# and its registries at their own temporary state, and use the platform's
# test support.
TEST_SUPPORT = [
    "platform/*TestSupport.h",
    "platform/testing/*",
    "platform/foundation/ManualClock.h",
    "platform/keychain/KeychainFile.h",
]

# Tests that build their input with a tool of the project, or use the
# platform's test support from a self-contained layer: (from, to, why).
TEST_ARROWS = [
    ("terrain_engine/*", "tools/terrain_package/*", "engine tests write their packages with the package writer"),
    ("terrain_engine/*", "platform/testing/*", "engine tests make their temporary folders with the platform's"),
    ("pelindor/maprender/*", "tools/map_package/*", "map package tests write their packages with the package writer"),
    ("pelindor/maprender/*", "tools/airspaces/*", "airspace drawing tests draw the demo region's invented airspaces"),
    ("pelindor/terrain/*", "tools/terrain_package/*", "elevation tests write their packages with the package writer"),
    ("app/terrain/*", "tools/terrain_package/*", "elevation tests write their packages with the package writer"),
    ("app/map/*", "tools/terrain_package/*", "the profile strip's tests write their terrain with the package writer"),
    ("app/store/*", "tools/terrain_package/*", "the install tests write terrain with the package writer"),
    ("app/store/*", "tools/map_package/*", "the install tests install the elevation package the demo's tool makes"),
    ("app/navplan/*", "tools/flight/*", "the flight-event tests fly the scripted loop flight"),
    ("app/map/*", "tools/charts/*", "the chart tests place and import the demo charts the chart writer draws"),
    ("app/map/*", "tools/flight/*", "the map view tests fly the scripted loop flight"),
    ("pelindor/audio/*", "tools/sounds/*", "audio tests write their samples, and measure what they hear, with the samples' writer"),
    ("app/shell/startup/*", "tools/terrain_package/*", "the profile's walk flies over terrain the package writer wrote"),
    ("app/shell/startup/*", "tools/airspaces/*", "the profile's walk flies through the demo region's invented airspaces"),
    ("app/shell/startup/*", "tools/aircraft_demo/*", "the profile's walk flies the demo aircraft"),
]

# Tools that write what the application itself writes, through its own code:
# (from, to, why).
TOOL_ARROWS = [
    ("tools/flight/*", "app/sensors/FlightRecorder*",
     "the flight tool records its flight through the application's flight recorder"),
    ("tools/flight/*", "app/navplan/NavPlan*",
     "the flight tool saves its demo plan through the application's plan editor"),
    ("tools/flight/*", "app/navplan/LogsController.h",
     "the flight tool writes the logbook seed through the application's logbook"),
    ("tools/flight/*", "app/navplan/FlightLogValues.h",
     "the logbook seed's records are made as the logbook reads them"),
]

# Layers that are no part of the product, which may use test support.
OUTSIDE_PRODUCT = ["fuzz", "bench"]

# Layers whose folders must not include each other in a cycle: the base
# library's folders, and the areas of the domain code and of the application
# (an area inside another one's folder, as app/shell/root, counts on its own).
ACYCLIC = ["qlx", "pelindor", "app"]

# A screen class derives, directly or through other classes of the tree, from
# one of these: every view, view controller, table cell and window is a
# responder; a layer draws for a view, a gesture recogniser takes its touches.
# A screen header declares a screen class.
SCREEN_BASES = ["UIResponder", "CALayer", "UIGestureRecognizer"]

# Where a screen header of one app area may be included by another area:
# (pattern, why). Everywhere else an area reaches another's screens through
# the commands of its AppContext. Tests are left out: a test may set up
# another area's screen that its own area links.
SCREEN_INCLUDERS = [
    ("app/shell/root/*", "the screens that gather every area of the application"),
    ("app/shell/startup/*", "start-up makes the first screens and wires the areas together"),
    ("app/main.cpp", "the program drives the main screen"),
]

# The application's floor: every area may include it, and it includes no
# other app area and declares no screen. (folder, why)
APP_FLOOR = ("app/common", "the floor under every app area")

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
DECLARATION = re.compile(r"pelindor_(module|test_support)\(\s*(\w+)([^)]*)\)", re.S)
KEYWORDS = ("DEPENDS", "TEST_DEPENDS")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

# Outside libraries that only their edges may reach: each is included and
# called in the files named here and nowhere else, so that every use goes
# through the edge's policy (SQLite's busy timeout and key, libcurl's
# protocols and trust file). (library, its edge in words, header pattern,
# call pattern, [(files, why)...]).
LIBRARY_EDGES = [
    ("SQLite", "qlx/sql and kit/sql", r"(?:sqlcipher/)?sqlite3\.h", r"\bsqlite3_\w+\s*\(", [
        ("qlx/sql/*", "the base library's SQL wrapper owns every connection"),
        ("kit/sql/*", "the platform layer's SQL wrapper opens through the base library's"),
        ("bench/AirspaceCacheReloadBench.cpp", "the floor under one reload is the same query through SQLite itself"),
        ("bench/LogbookBench.cpp", "the logbook is measured against the same statements through SQLite itself"),
        ("bench/LogbookRootBench.cpp", "the logbook's root is measured against one aggregate through SQLite itself"),
        ("bench/WaypointRadiusBench.cpp", "the cell index is measured against an R*Tree built with SQLite itself"),
        ("bench/WaypointSearchBench.cpp", "the search is measured against the same statement through SQLite itself"),
        ("bench/WaypointSearchFts5.cpp", "a trigram index needs the system's SQLite, which has FTS5"),
    ]),
    ("libcurl", "the curl edge (platform/foundation's Curl* and NSURLConnection, qlx/client's BaseCurlHttpRequest)",
     r"curl/curl\.h", r"\bcurl_\w+\s*\(", [
        ("platform/foundation/Curl*", "the platform's libcurl set-up, easy handles and trust file"),
        ("platform/foundation/NSURLConnection.cpp", "URL loading is a transfer on a shared easy handle"),
        ("qlx/client/BaseCurlHttpRequest*", "the base library's HTTP client drives its shared easy handle"),
        ("bench/DownloadBench.cpp", "the queued download is measured against libcurl alone"),
    ]),
]

# Writing on the standard streams directly: everything else reports through
# the diagnostics seam, whose sink tests replace. (files, why).
DIRECT_PRINT = re.compile(r"\b(?:printf|puts|putchar|perror)\s*\(|\bstd::(?:cout|cerr|clog)\b"
                          r"|\bv?fprintf\s*\(\s*(?:stdout|stderr)\b"
                          r"|\b(?:fputs|fputc|putc|fwrite)\s*\([^;]*\b(?:stdout|stderr)\s*\)")
PRINTS_ALLOWED = [
    ("platform/diagnostics/*", "the seam's default sink writes what users have always seen"),
    ("app/main.cpp", "the program's own command line: usage, start-up failures, the demo pilot's verdict"),
    ("tools/*/main.cpp", "the tools' command lines"),
    ("bench/*", "benchmarks print their measurements"),
    ("fuzz/*", "fuzz targets run under the fuzzer, outside the product"),
    ("qlx/core/BaseObjectAllocator.cpp",
     "a block given back wrongly aborts the process: the heap, which the seam allocates from, is not to be "
     "trusted any more"),
    ("app/map/MapTileTest.cpp", "a death test's child says why it failed on its error output, which the test shows"),
    ("qlx/client/BaseConnectivityManagerCocoaTest.cpp",
     "a death test's child says why it failed on its error output, which the test shows"),
    ("pelindor/flights/GPXDocumentTest.cpp",
     "says that the reference checker of well-formed files is not installed, and the check not made"),
]


def layer_of(path):
    """The layer of a tree path: the longest LAYERS key it lies in, or None."""
    best = None
    for layer in LAYERS:
        if (path == layer or path.startswith(layer + "/")) and (best is None or len(layer) > len(best)):
            best = layer
    return best


def is_testing(path):
    """Whether the path lies in a layer's test support folder."""
    return "/testing/" in path


def is_test(path):
    name = os.path.basename(path)
    return name.endswith("Test.cpp") or name.endswith("TestSupport.h") or is_testing(path)


def matches(path, patterns):
    return any(fnmatch.fnmatchcase(path, pattern) for pattern in patterns)


def in_layers(path, layers):
    return any(path == layer or path.startswith(layer + "/") for layer in layers)


def broken_rule(source, target):
    """Why the include of target by source is not allowed; None when it is."""
    source_layer, target_layer = layer_of(source), layer_of(target)
    if is_test(target) and not is_test(source) and source_layer not in OUTSIDE_PRODUCT:
        return "production code never includes test support"
    if in_layers(target, [DIAGNOSTICS]) and source_layer not in SELF_CONTAINED:
        return None
    for origin, destination, why in FORBIDDEN:
        if fnmatch.fnmatchcase(source, origin) and fnmatch.fnmatchcase(target, destination):
            return why
    if any(fnmatch.fnmatchcase(source, origin) and fnmatch.fnmatchcase(target, destination)
           for origin, destination, _ in LAYER_ARROWS):
        return None
    if is_test(source) and any(fnmatch.fnmatchcase(source, origin) and fnmatch.fnmatchcase(target, destination)
                               for origin, destination, _ in TEST_ARROWS):
        return None
    if any(fnmatch.fnmatchcase(source, origin) and fnmatch.fnmatchcase(target, destination)
           for origin, destination, _ in TOOL_ARROWS):
        return None
    if is_test(source) and is_testing(target) and source.split("/")[0] == target.split("/")[0]:
        return None
    shared = [] if source_layer in SELF_CONTAINED else SHARED
    if source_layer == target_layer or in_layers(target, shared) or target_layer in LAYERS[source_layer]:
        return None
    if source_layer == "qlx" and target_layer == "platform":
        if any(fnmatch.fnmatchcase(source, origin) and matches(target, destinations)
               for origin, destinations, _ in QLX_PLATFORM):
            return None
        if is_test(source) and matches(target, TEST_SUPPORT):
            return None
        return "qlx reaches the platform only through the arrows of QLX_PLATFORM in scripts/check_includes.py"
    allowed = [layer for layer in LAYERS[source_layer] + shared if layer != source_layer]
    if not allowed:
        return "%s includes nothing of the project but itself" % source_layer
    return "%s includes only itself and %s" % (source_layer, ", ".join(allowed))


def sources(root):
    """The tree paths of every source file of the layers, in a stable order."""
    for top in sorted(name for name in LAYERS if "/" not in name):
        for folder, folders, files in os.walk(os.path.join(root, top)):
            folders[:] = sorted(name for name in folders if name != "testdata")
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def includes(root, path):
    """(line number, tree path) of each project include of the file."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if layer_of(target) is None:
                # Beside the including file, or a header outside the project.
                local = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, "/")
                if not os.path.isfile(os.path.join(root, local)):
                    continue
                target = local
            yield number, target


def words_after(keyword, words):
    """The words of a declaration that follow keyword, up to the next keyword."""
    if keyword not in words:
        return []
    following = words[words.index(keyword) + 1:]
    ends = [following.index(other) for other in KEYWORDS if other in following]
    return following[:min(ends)] if ends else following


def areas(root):
    """{folder: (name, [declared names], [declared test support], is test support)}
    of every area declared below root."""
    found = {}
    for top in sorted(name for name in LAYERS if "/" not in name):
        for folder, folders, files in os.walk(os.path.join(root, top)):
            folders[:] = sorted(name for name in folders if name != "testdata")
            if "CMakeLists.txt" not in files:
                continue
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as text:
                for match in DECLARATION.finditer(text.read()):
                    words = match.group(3).split()
                    path = os.path.relpath(folder, root).replace(os.sep, "/")
                    found[path] = (match.group(2), words_after("DEPENDS", words), words_after("TEST_DEPENDS", words),
                                   match.group(1) == "test_support")
    return found


def area_of(path, declared):
    """The folder of the area a tree path lies in: the deepest declared one, or None."""
    best = None
    for folder in declared:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def reachable(name, by_name, first=None):
    """The area names that name may use: what it declares (or `first`), and what they declare."""
    seen, todo = set(), [name]
    while todo:
        current = todo.pop()
        following_names = first if first is not None and current == name else by_name.get(current, [])
        for following in following_names:
            if following in by_name and following not in seen:
                seen.add(following)
                todo.append(following)
    return seen


def undeclared(source, target, declared, by_name):
    """Why source may not include target across areas; None when it may."""
    origin, destination = area_of(source, declared), area_of(target, declared)
    if origin is None or destination is None or origin == destination:
        return None
    name, other = declared[origin][0], declared[destination][0]
    if declared[destination][3] and not declared[origin][3]:
        if other in reachable(name, by_name, declared[origin][2]):
            return None
        return "%s does not declare %s (TEST_DEPENDS in %s/CMakeLists.txt)" % (name, other, origin)
    if other in reachable(name, by_name):
        return None
    return "%s does not declare %s (DEPENDS in %s/CMakeLists.txt)" % (name, other, origin)


def folder_of(path, layer, declared=()):
    """The folder of the layer a path lies in: its area's folder below the layer
    (an area may sit inside another one's folder, as app/shell/startup), else
    the first folder under the layer."""
    parts = path.split("/")
    if not path.startswith(layer + "/") or len(parts) <= 2:
        return None
    area = area_of(path, declared)
    if area and area.startswith(layer + "/"):
        return area[len(layer) + 1:]
    return parts[1]


def cycles(edges):
    """Groups of folders that reach each other (strongly connected, more than one)."""
    graph = {}
    for (origin, destination) in edges:
        graph.setdefault(origin, set()).add(destination)
        graph.setdefault(destination, set())
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for following in sorted(graph[node]):
            if following not in index:
                visit(following)
                low[node] = min(low[node], low[following])
            elif following in on_stack:
                low[node] = min(low[node], index[following])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(groups)


COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
CLASS = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:(?!:)\s*([^{;]*)\{")
TEMPLATE_ARGUMENTS = re.compile(r"<[^<>]*>")


def classes(root, path):
    """(name, [base names]) of each class the file defines with bases."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
        code = COMMENT.sub(" ", text.read())
    for match in CLASS.finditer(code):
        bases = match.group(2)
        while TEMPLATE_ARGUMENTS.search(bases):
            bases = TEMPLATE_ARGUMENTS.sub("", bases)
        names = [re.split(r"\s+|::", base.strip())[-1] for base in bases.split(",") if base.strip()]
        yield match.group(1), names


def screen_headers(root):
    """{header: first screen class it declares} of every app header that declares one."""
    bases, declared_in = {}, {}
    for path in sources(root):
        if path.endswith((".h", ".hpp")):
            for name, names in classes(root, path):
                bases.setdefault(name, names)
                declared_in.setdefault(path, []).append(name)
    screens = {}

    def is_screen(name, seen=()):
        if name in SCREEN_BASES:
            return True
        if name not in screens:
            screens[name] = name not in seen and any(is_screen(base, seen + (name,)) for base in bases.get(name, []))
        return screens[name]

    return {path: next(name for name in names if is_screen(name))
            for path, names in declared_in.items()
            if path.startswith("app/") and any(is_screen(name) for name in names)}


def extends(root, source, target):
    """Whether a class source defines derives from a class target defines."""
    bases = {base for _, names in classes(root, source) for base in names}
    return any(name in bases for name, _ in classes(root, target))


def screen_rule(root, source, target, declared, screens):
    """Why source may not include target by the rules of the app's areas; None when it may."""
    floor, why = APP_FLOOR
    origin, destination = area_of(source, declared), area_of(target, declared)
    if source.startswith(floor + "/") and target.startswith("app/") and destination != origin:
        return "%s, %s, includes no other app area" % (floor, why)
    if target not in screens or is_test(source) or not source.startswith("app/") or origin == destination:
        return None
    if any(fnmatch.fnmatchcase(source, pattern) for pattern, _ in SCREEN_INCLUDERS):
        return None
    # A subclass needs the declaration of the class it extends.
    if extends(root, source, target):
        return None
    return "screen %s of another area: only %s include it" % (
        screens[target], ", ".join(pattern.rstrip("/*") for pattern, _ in SCREEN_INCLUDERS))


STRING_OR_CHARACTER = re.compile(r"'(?:\\.|[^'\\])'|\"(?:\\.|[^\"\\])*\"")


def code_lines(root, path):
    """(line number, line, code) of each line of the file but comment lines:
    the code is the line without its texts and characters in quotes, and
    without the comment that may end it."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            if line.lstrip().startswith(("//", "/*", "*")):
                continue
            yield number, line, STRING_OR_CHARACTER.sub('""', line).split("//")[0]


def print_name(found):
    """How a direct print reads in a problem: the call, and the stream it names."""
    name = re.match(r"[\w:]+", found).group(0)
    stream = re.search(r"\b(stdout|stderr)\b", found)
    return name + (" to " + stream.group(1) if stream else "")


def edge_problems(root):
    """Outside libraries used beside their edges, and direct prints beside
    the places allowed to print, one line each."""
    problems = []
    for path in sources(root):
        for number, line, code in code_lines(root, path):
            for library, edge, header, call, allowed in LIBRARY_EDGES:
                if any(fnmatch.fnmatchcase(path, files) for files, _ in allowed):
                    continue
                included = re.match(r'\s*#\s*include\s*[<"](%s)[>"]' % header, line)
                called = re.search(call, code)
                if included or called:
                    what = "includes <%s>" % included.group(1) if included else "calls %s" % called.group(0).rstrip("( ")
                    problems.append("%s:%d: %s: %s is reached only through %s" % (path, number, what, library, edge))
            printed = DIRECT_PRINT.search(code)
            if printed and not any(fnmatch.fnmatchcase(path, files) for files, _ in PRINTS_ALLOWED):
                problems.append("%s:%d: prints directly (%s): report through platform/diagnostics/Diagnostics.h" % (
                    path, number, print_name(printed.group(0))))
    return problems


def check(root):
    """Every problem of the tree at root, one line each."""
    problems = []
    edges = {layer: {} for layer in ACYCLIC}
    declared = areas(root)
    by_name = {name: dependencies for name, dependencies, _, _ in declared.values()}
    screens = screen_headers(root)
    floor, floor_why = APP_FLOOR
    for path, name in sorted(screens.items()):
        if path.startswith(floor + "/"):
            problems.append("%s: declares the screen %s: %s, %s, holds no screen" % (path, name, floor, floor_why))
    for path in sources(root):
        for number, target in includes(root, path):
            why = (broken_rule(path, target) or undeclared(path, target, declared, by_name)
                   or screen_rule(root, path, target, declared, screens))
            if why:
                problems.append('%s:%d: includes "%s": %s' % (path, number, target, why))
            for layer in ACYCLIC:
                origin, destination = folder_of(path, layer, declared), folder_of(target, layer, declared)
                if origin and destination and origin != destination and not is_test(path):
                    edges[layer].setdefault((origin, destination), "%s:%d" % (path, number))
    problems += edge_problems(root)
    for layer in ACYCLIC:
        for group in cycles(edges[layer]):
            arrows = ["%s -> %s (%s)" % (origin, destination, where)
                      for (origin, destination), where in sorted(edges[layer].items())
                      if origin in group and destination in group]
            problems.append("%s folders %s include each other: %s" % (layer, ", ".join(group), "; ".join(arrows)))
    return problems


def self_test():
    fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "testdata", "layering")
    with open(os.path.join(fixture, "expected.txt"), encoding="utf-8") as text:
        expected = [line for line in text.read().splitlines() if line]
    found = check(fixture)
    if found == expected:
        print("the checker finds exactly the %d problems the fixture holds" % len(expected))
        return 0
    for line in expected:
        if line not in found:
            print("missed: " + line)
    for line in found:
        if line not in expected:
            print("unexpected: " + line)
    if sorted(found) == sorted(expected):
        print("found the expected problems in another order")
    return 1


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if len(arguments) > 1 or (arguments and arguments[0].startswith("-")):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = arguments[0] if arguments else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for line in problems:
        print(line)
    if problems:
        print("%d problem(s) with the layering" % len(problems), file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
