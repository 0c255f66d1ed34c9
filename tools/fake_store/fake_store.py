#!/usr/bin/env python3
"""A stand-in for the store catalogue and its package files, for tests. Not for navigation.

Serves on 127.0.0.1, on ports the system chooses: over HTTPS when given a
certificate and its key (the catalogue's usual road) and always over plain
HTTP (downloads run over both). Once both listen it prints one line per
server: "https://localhost:<port>" (only with a certificate), then
"http://127.0.0.1:<port>".

The catalogue, under /quorvik/index.php/pelindor_services on both servers:

  GET .../getSets/<catalogue id>                         the sets of the id
  GET .../getSetContent/<set key>[/test]                 the bundles of a set
  GET .../getBundlesForCountry/<ISO3>[/test]             the bundles of a country
  GET .../getBundleForKey/<bundle key>                   one bundle
  GET .../getBundlesForResource/<resource key>           the bundles whose key begins the resource key
  GET .../getFilesForBundle/<bundle key>/<YYYY-MM-DD>[/test]
  GET .../getFilesForResource/<resource key>/<YYYY-MM-DD>[/test]
      the resources whose key begins with the key and "." (or is the key),
      released on or before that UTC day, the newest "timestamp" per key

Unknown calls and keys answer 404 with an empty JSON array as the body.

  --catalog FILE  the catalogue as JSON: {"sets": {"<id>": [items]},
                  "setContent": {"<set key>" or "<set key>/test": [items]},
                  "bundlesForCountry": {"<ISO3>" or "<ISO3>/test": [items]},
                  "bundles": [items], "resources": [items],
                  "raw": {"/getX/args": "a body sent as it is"}};
                  without it, a small built-in catalogue (below)
  --files DIR     the package files that resources name
  --record FILE   appends one line per request: "<path> <Range or ->"
  --throttle N    bytes per second of the "slow" mode (default 65536)
  --until-stdin-closes  ends when its standard input reaches its end

A resource item may carry "file" (a name in --files, or "sample.bin", the
built-in 100,000 bytes), "mode" (below, default "range") and "plain" (true:
an http URL); the fake then fills "path" with the file's URL on the HTTPS
server (the HTTP one when plain, or without a certificate), and "size" and
"hash" (MD5 hex of the file) unless the item gives them, and drops the three.

Package files: GET /files/<mode>/<name>

  range    a Range request is answered 206 with Content-Range
  norange  a Range is ignored: 200 and the whole file
  missing  404
  cut      a request without Range gets the whole Content-Length but only
           the first half of the body, then the connection closes; a Range
           request is answered 206, so a resumed download completes
  slow     the body throttled to --throttle bytes per second (Range honoured)
  corrupt  200 with the whole length, one byte changed (its MD5 differs)
"""

import argparse
import copy
import datetime
import hashlib
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fake_services"))
from fake_services import serve  # noqa: E402  (the folder above is put on the path first)

BASE_PATH = "/quorvik/index.php/pelindor_services"
MODES = ("range", "norange", "missing", "cut", "slow", "corrupt")
SAMPLE = bytes((i * 7 + i // 251) % 256 for i in range(100000))


def day(timestamp):
    return datetime.datetime.fromtimestamp(float(timestamp), tz=datetime.timezone.utc).date()


# The built-in catalogue: one set, two bundles (one whose key begins the
# other's), resources in two versions, and "info" in each of its forms.
BUILT_IN = {
    "sets": {"ch.quorvik.plx": [
        {"key": "ch.quorvik.set.maps", "name": "Maps", "indexed": 1},
        {"key": "ch.quorvik.set.terrain", "name": "Terrain",
         "info": "{\"name\": \"Terrain data\", \"order\": 2}"},
    ]},
    "setContent": {
        "ch.quorvik.set.maps": [{"key": "ch.quorvik.osm.alps", "name": "Alps", "group": "Europe"}],
        "ch.quorvik.set.maps/test": [{"key": "ch.quorvik.osm.test", "name": "Test map", "group": "Test"}],
    },
    "bundlesForCountry": {
        "CHE": [{"key": "ch.quorvik.osm.alps", "name": "Alps", "group": "Europe"}],
        "CHE/test": [{"key": "ch.quorvik.osm.test", "name": "Test map", "group": "Test"}],
    },
    "bundles": [
        {"key": "ch.quorvik.osm.alps", "name": "Alps", "group": "Europe", "type": "free",
         "description": "Free maps of the Alps", "package_credit": "Synthetic data, not for navigation",
         "thumbnailURL": "", "info": "{\"name\": \"Alps (synthetic)\", \"extra\": \"kept\"}"},
        {"key": "ch.quorvik.osm.alps.north", "name": "Alps north", "group": "Europe", "type": "free"},
        {"key": "ch.quorvik.osm.braceless", "name": "Braceless", "info": "plain words"},
        {"key": "ch.quorvik.osm.invalid", "name": "Invalid", "info": "{not json}"},
    ],
    "resources": [
        {"key": "ch.quorvik.osm.alps.sheet1", "name": "Alps%20sheet%201.hpk", "timestamp": 1365292800,
         "file": "sample.bin", "mode": "range"},
        {"key": "ch.quorvik.osm.alps.sheet1", "name": "Alps%20sheet%201.hpk", "timestamp": 1370000000,
         "hash": "00112233445566778899aabbccddeeff", "size": "100000", "file": "sample.bin", "mode": "range"},
        {"key": "ch.quorvik.osm.alps.north.sheet2", "name": "Alps%20north.hpk", "timestamp": 1365292800,
         "file": "sample.bin", "mode": "norange",
         "info": "{\"name\": \"Alps%20north%20v2.hpk\", \"size\": \"42\"}"},
        {"key": "ch.quorvik.osm.braceless.a", "name": "a.hpk", "timestamp": 1365292800, "info": "words"},
    ],
    "raw": {
        "/getBundleForKey/ch.quorvik.osm.broken": "{\"key\": ",
        "/getSetContent/ch.quorvik.set.object": "{\"key\": \"ch.quorvik.osm.alps\"}",
        "/getSetContent/ch.quorvik.set.empty": "",
    },
}


class Store:
    """The catalogue and the files, read once at the start."""

    def __init__(self, options):
        self.options = options
        self.lock = threading.Lock()
        self.catalog = BUILT_IN
        if options.catalog:
            with open(options.catalog, encoding="utf-8") as source:
                self.catalog = json.load(source)
        self.https_base = None
        self.http_base = None

    def file_bytes(self, name):
        if name == "sample.bin":
            return SAMPLE
        if not self.options.files or "/" in name or name in ("", ".", ".."):
            return None
        try:
            with open(os.path.join(self.options.files, name), "rb") as source:
                return source.read()
        except OSError:
            return None

    def record(self, line):
        if not self.options.record:
            return
        with self.lock:
            with open(self.options.record, "a", encoding="utf-8") as out:
                out.write(line + "\n")

    def resource(self, item):
        """The item as the catalogue gives it: its file's URL, size and hash filled in."""
        item = copy.deepcopy(item)
        name = item.pop("file", None)
        mode = item.pop("mode", "range")
        plain = item.pop("plain", False)
        if name is not None:
            base = self.http_base if plain or not self.https_base else self.https_base
            item.setdefault("path", "%s/files/%s/%s" % (base, mode, urllib.parse.quote(name)))
            content = self.file_bytes(name) or b""
            item.setdefault("size", str(len(content)))
            item.setdefault("hash", hashlib.md5(content).hexdigest())
        return item

    def files_for(self, key, tag):
        try:
            until = datetime.date.fromisoformat(tag)
        except ValueError:
            return None
        newest = {}
        for item in self.catalog.get("resources", []):
            item_key = item.get("key", "")
            if item_key != key and not item_key.startswith(key + "."):
                continue
            if day(item.get("timestamp", 0)) > until:
                continue
            if item_key not in newest or float(item.get("timestamp", 0)) > float(newest[item_key].get("timestamp", 0)):
                newest[item_key] = item
        return [self.resource(item) for item in newest.values()]

    def answer(self, call, args):
        """The JSON value of a call, or None for an unknown one."""
        catalog = self.catalog
        joined = "/".join(args)
        if call == "getSets" and len(args) == 1:
            return catalog.get("sets", {}).get(args[0])
        if call == "getSetContent" and args:
            return catalog.get("setContent", {}).get(joined)
        if call == "getBundlesForCountry" and args:
            return catalog.get("bundlesForCountry", {}).get(joined)
        if call == "getBundleForKey" and len(args) == 1:
            return next((b for b in catalog.get("bundles", []) if b.get("key") == args[0]), None)
        if call == "getBundlesForResource" and len(args) == 1:
            found = [b for b in catalog.get("bundles", []) if args[0].startswith(b.get("key", "\0"))]
            return found or None
        if call in ("getFilesForBundle", "getFilesForResource") and len(args) in (2, 3):
            if len(args) == 3 and args[2] != "test":
                return None
            return self.files_for(args[0], args[1])
        return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="application/json", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        store = self.server.store
        path = urllib.parse.urlsplit(self.path).path
        store.record("%s %s" % (path, self.headers.get("Range") or "-"))
        if path.startswith(BASE_PATH + "/"):
            return self.catalog_call(store, path[len(BASE_PATH) + 1:])
        if path.startswith("/files/"):
            return self.file(store, path[len("/files/"):])
        return self.send(404, b"[]")

    def catalog_call(self, store, rest):
        raw = store.catalog.get("raw", {}).get("/" + rest)
        if raw is not None:
            return self.send(200, raw.encode("utf-8"))
        call, _, args = rest.partition("/")
        value = store.answer(call, [urllib.parse.unquote(a) for a in args.split("/")] if args else [])
        if value is None:
            return self.send(404, b"[]")
        if isinstance(value, list):
            value = [store.resource(item) for item in value]
        elif isinstance(value, dict):
            value = store.resource(value)
        return self.send(200, json.dumps(value).encode("utf-8"))

    def byte_range(self, length):
        """(start, end) of a "bytes=N-[M]" header within the length, or None."""
        header = self.headers.get("Range")
        if not header or not header.startswith("bytes="):
            return None
        first, _, last = header[len("bytes="):].partition("-")
        try:
            start = int(first)
            end = int(last) if last else length - 1
        except ValueError:
            return None
        if start >= length or end < start:
            return None
        return start, min(end, length - 1)

    def file(self, store, rest):
        mode, _, name = rest.partition("/")
        content = store.file_bytes(urllib.parse.unquote(name))
        if mode not in MODES or content is None or mode == "missing":
            return self.send(404, b"not found", "text/plain")
        kind = "application/octet-stream"
        wanted = self.byte_range(len(content))
        if mode == "corrupt":
            changed = bytearray(content)
            if changed:
                changed[len(changed) // 2] ^= 0xFF
            return self.send(200, bytes(changed), kind)
        if mode == "norange" or wanted is None:
            if mode == "cut":
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(content)))
                self.end_headers()
                self.wfile.write(content[:len(content) // 2])
                self.wfile.flush()
                self.close_connection = True
                return None
            if mode == "slow":
                return self.slowly(200, content, kind, ())
            return self.send(200, content, kind)
        start, end = wanted
        headers = [("Content-Range", "bytes %d-%d/%d" % (start, end, len(content)))]
        if mode == "slow":
            return self.slowly(206, content[start:end + 1], kind, headers)
        return self.send(206, content[start:end + 1], kind, headers)

    def slowly(self, status, body, kind, headers):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        for header in headers:
            self.send_header(*header)
        self.end_headers()
        step = max(1, self.server.store.options.throttle // 10)
        try:
            for at in range(0, len(body), step):
                self.wfile.write(body[at:at + step])
                self.wfile.flush()
                time.sleep(0.1)
        except OSError:  # the client went (a closed pipe, a reset, a TLS end)
            self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--certificate")
    parser.add_argument("--key")
    parser.add_argument("--catalog")
    parser.add_argument("--files")
    parser.add_argument("--record")
    parser.add_argument("--throttle", type=int, default=65536)
    parser.add_argument("--until-stdin-closes", action="store_true")
    options = parser.parse_args()
    if bool(options.certificate) != bool(options.key):
        parser.error("give both --certificate and --key, or neither")
    store = Store(options)

    servers = []
    if options.certificate:
        secure = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.certificate, options.key)
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        store.https_base = "https://localhost:%d" % secure.server_address[1]
        servers.append((secure, store.https_base))
    plain = Server(("127.0.0.1", 0), Handler)
    store.http_base = "http://127.0.0.1:%d" % plain.server_address[1]
    servers.append((plain, store.http_base))
    for server, _ in servers:
        server.store = store
    return serve(servers, options.until_stdin_closes)

if __name__ == "__main__":
    sys.exit(main())
