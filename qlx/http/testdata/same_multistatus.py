#!/usr/bin/env python3
"""Compares two WebDAV multi-status answers as a parser reads them.

    same_multistatus.py EXPECTED ACTUAL

Exit 0 when both hold the same element trees: same names, attributes and
texts, where whitespace between elements does not count, hrefs compare by
the bytes they decode to (an escape that is not needed is no difference),
and the responses may come in any order (a folder lists in the file
system's order). Otherwise exit 1 with the first difference.
"""
import sys
import urllib.parse
import xml.etree.ElementTree as ET

HREF = "{DAV:}href"
RESPONSE = "{DAV:}response"


def text_of(element):
    text = element.text or ""
    if len(element) and not text.strip():
        return ""
    if element.tag == HREF:
        return urllib.parse.unquote_to_bytes(text)
    return text


def href_of(response):
    href = response.find(HREF)
    return text_of(href) if href is not None else b""


def children(element):
    items = list(element)
    if all(child.tag == RESPONSE for child in items):
        items.sort(key=href_of)
    return items


def difference(expected, actual, where):
    here = where + "/" + expected.tag
    if expected.tag != actual.tag:
        return f"{here}: element {actual.tag} instead"
    if expected.attrib != actual.attrib:
        return f"{here}: attributes {actual.attrib} instead of {expected.attrib}"
    if text_of(expected) != text_of(actual):
        return f"{here}: text {text_of(actual)!r} instead of {text_of(expected)!r}"
    if (actual.tail or "").strip() != (expected.tail or "").strip():
        return f"{here}: text after it {actual.tail!r} instead of {expected.tail!r}"
    left, right = children(expected), children(actual)
    if len(left) != len(right):
        return f"{here}: {len(right)} children instead of {len(left)}"
    for index, (a, b) in enumerate(zip(left, right)):
        found = difference(a, b, f"{here}[{index}]")
        if found:
            return found
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    expected, actual = (ET.parse(path).getroot() for path in sys.argv[1:])
    found = difference(expected, actual, "")
    if found:
        print(found)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
