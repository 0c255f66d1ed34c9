// Outside checks of the GPX files the tests write (header only, not part of
// the library): xmllint against the GPX 1.1 schema and Python's xml.etree for an
// independent reading of the points.
#pragma once

#include <string>

#include "platform/testing/BuildFolders.h"
#include "qlx/core/TextReaderSupport.h"

// xmllint's verdict on the file against the published GPX 1.1 schema
// (testdata/gpx-1.1.xsd of this folder), which also requires it to be
// well-formed: status 0 when it validates; -2 when xmllint is not installed.
inline ToolRun checkValidGPX11(const std::string& path)
{
    if (!toolIsInstalled("xmllint"))
        return {-2, "xmllint is not installed (Debian package libxml2-utils)"};
    const std::string schema = (BuildFolders::source() / "pelindor/flights/testdata/gpx-1.1.xsd").string();
    return runTool("xmllint --noout --nonet --schema '" + schema + "' '" + path + "'");
}

// One line per point in document order (wpt, then rtept of each rte, then
// trkpt of each trkseg of each trk): "tag lat lon name=… type=… ele=…
// children=a,b,…", the children by their local names, as Python's
// xml.etree reads them. Status -2 without python3.
inline ToolRun pointsReadByPython(const std::string& path)
{
    static const char script[] = R"(import sys, xml.etree.ElementTree as ET
ns = "{http://www.topografix.com/GPX/1/1}"
root = ET.parse(sys.argv[1]).getroot()
def local(tag):
    return tag.split("}")[-1]
def line(p):
    def text(name):
        e = p.find(ns + name)
        return "" if e is None else (e.text or "")
    children = ",".join(local(c.tag) for c in p)
    print("%s %s %s name=%s type=%s ele=%s children=%s" % (local(p.tag), p.get("lat"), p.get("lon"),
          text("name"), text("type"), text("ele"), children))
for p in root.findall(ns + "wpt"):
    line(p)
for r in root.findall(ns + "rte"):
    for p in r.findall(ns + "rtept"):
        line(p)
for t in root.findall(ns + "trk"):
    for s in t.findall(ns + "trkseg"):
        for p in s.findall(ns + "trkpt"):
            line(p)
)";
    std::string python = pythonInterpreter();
    if (python.empty())
        return {-2, "python3 is not installed"};
    TemporaryTextFile program(script);
    return runTool(python + " '" + program.path() + "' '" + path + "'");
}
