#!/usr/bin/env python3
"""A stand-in for the online services, for tests and the demo. Not for navigation.

Serves over HTTPS on 127.0.0.1 (a port the system chooses unless --port says):

  GET  /API            the root schema (JSON Schema draft-03) of the services
  POST /API/<service>  method calls as JSON envelopes {"sessionID", "data":
                       {"object", "method", "args", "model", "id"}}, answered
                       {"sessionID", "path", "data": {"result": ...}}

The services are "auth" (auth_login, auth_logout, auth_register), "apps"
(addUsage), "storage" (getFiles, getFile, addFile), "tracking"
(get_aircraft_flight, then add_locations and close_flight on the flight),
"reruduzi" (getPIBSMART, the pre-flight briefing) and "addons" (no methods
here).

  --certificate/--key   the server's identity (PEM); or
  --make-certificates DIR  a throw-away CA and a "localhost" certificate made
                       there with the openssl tool (DIR/ca.pem is the file the
                       client trusts)
  --account LOGIN:PASSWORD  an account that may log in (repeatable)
  --fail-schema N      answers the first N schema requests with 503
  --auth-url URL       the "auth" service's serviceURL (default: this server)
  --briefing-answer FILE  answers getPIBSMART with the file's JSON as it is
                       when asked (a test writes it); without it, a briefing
                       with no locations
  --record FILE        appends every envelope as one JSON line
                       {"path", "envelope"}, written before the answer
  --until-stdin-closes ends when its standard input reaches its end (the
                       parent that holds the other end went away)

The first line on the standard output names the URL of "/API" once the
server listens. GET /tracking/flights shows the tracked flights.

The weather service is faked beside it, over plain HTTP on 127.0.0.1 (a port
of its own), when --stations or --weather-answer is given:

  GET  /weather/<authenticator>/find?stations=A-B  the reports of the ids

The authenticator is the MD5 hex digest of the prefix, the UTC date as
MM/DD/YYYY (the day of --weather-time or today, or the day before or after)
and "_" with the ids joined by "-"; a wrong one gets 403.

  --stations FILE       answers with synthetic reports (tools/stations_db/
                        synthetic_weather.py) for the stations of the database
  --weather-answer FILE answers with the file's content as it is when asked
                        (a test writes it), whatever it holds
  --weather-time TIME   the UTC moment of the reports and of the
                        authenticator's date, as 2026-12-15T11:20Z (default: now)
  --weather-prefix TEXT the authenticator's prefix (default PelindorWx-01)
  --weather-log FILE    appends one line "<ids> <ok|refused>" per request
  --weather-only        serves the weather alone, without the HTTPS services

Its URL (the base URL the weather source takes) is printed on the line after
that of "/API" (on the first line with --weather-only).
"""

import argparse
import datetime
import hashlib
import http.server
import json
import os
import sqlite3
import ssl
import subprocess
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stations_db"))
import synthetic_weather  # noqa: E402  (the folder above is put on the path first)

SESSION = "fake-session"


def boolean():
    return {"type": "boolean"}


def params(properties=None):
    """The parameters of a method taking one dictionary (none: no parameters)."""
    if properties is None:
        return []
    return [{"type": "object", "properties": properties}]


def string(required=True):
    return {"type": "string", "required": required}


MD5_HEX = {"type": "string", "pattern": "^[0-9a-f]{32}$", "required": True}


class Services:
    """The state of the fake: accounts, files, tracked flights, the record."""

    def __init__(self, options, base_url):
        self.lock = threading.Lock()
        self.options = options
        self.base_url = base_url
        self.accounts = {}
        for account in options.account:
            login, _, password = account.partition(":")
            self.accounts[login] = hashlib.md5(password.encode()).hexdigest()
        self.schema_failures_left = options.fail_schema
        self.files = {}
        self.flights = {}

    # ---- schemas -------------------------------------------------------------
    def service(self, name, methods, url=None):
        return {
            "type": "object",
            "serviceURL": url or self.base_url + "/API/" + name,
            "properties": {"model": {"type": "string"}, "id": {"type": "string"}},
            "methods": methods,
        }

    def root_schema(self):
        point = {"type": "object", "properties": {
            key: {"type": "integer", "required": True} for key in ("lat", "lon", "ts", "alt", "tc", "gs")}}
        flight = self.service("flight", {
            "add_locations": {"parameters": params({"points": {"type": "array", "items": point,
                                                               "required": True}}),
                              "returns": boolean()},
            "close_flight": {"parameters": params(), "returns": boolean()},
        })
        services = {
            "auth": self.service("auth", {
                "auth_login": {"parameters": params({"login": string(), "password": MD5_HEX}),
                               "returns": boolean()},
                "auth_logout": {"parameters": params(), "returns": boolean()},
                "auth_register": {"parameters": params({"email": string(), "email_confirmation": string(),
                                                        "username": string(), "password": MD5_HEX}),
                                  "returns": boolean()},
            }, self.options.auth_url),
            "apps": self.service("apps", {
                "addUsage": {"parameters": params({"app_id": {"type": "integer", "required": True}}),
                             "returns": boolean()},
            }),
            "storage": self.service("storage", {
                "getFiles": {"parameters": params({"type": string(False), "path": string(False),
                                                   "filename": string(False)}),
                             "returns": {"type": "array", "items": {"type": "object"}}},
                "getFile": {"parameters": params({"sync_id": string()}), "returns": {"type": "object"}},
                "addFile": {"parameters": params({"filename": string(), "type": string(), "path": string(),
                                                  "file": string(), "sync_id": string()}),
                            "returns": boolean()},
            }),
            "tracking": self.service("tracking", {
                "get_aircraft_flight": {"parameters": params({"aircraft": {"type": "object", "required": True},
                                                              "pelin_id": string()}),
                                        "returns": flight},
            }),
            "reruduzi": self.service("reruduzi", {
                "getPIBSMART": {"parameters": params({
                    "PeriodBegin": {"type": "number", "required": True},
                    "PeriodEnd": {"type": "number", "required": True},
                    "LocationIndicators": {"type": "array", "items": {"type": "object"}, "required": True},
                    "MessageType": {"type": "object", "required": True}}),
                    "returns": {"type": "object"}},
            }),
            "addons": self.service("addons", {}),
        }
        return {
            "type": "object",
            "serviceURL": self.base_url + "/API/root",
            "methods": {name: {"parameters": [], "returns": schema} for name, schema in services.items()},
        }

    # ---- calls -----------------------------------------------------------------
    def call(self, service, message):
        """The result of one call, or None for a method this fake does not know."""
        method = message.get("method")
        args = message.get("args") or [{}]
        named = args[0] if args and isinstance(args[0], dict) else {}
        if service == "root":
            return {"model": method, "id": "1"}
        if service == "auth" and method == "auth_login":
            return self.accounts.get(named.get("login")) == named.get("password")
        if service == "auth" and method == "auth_register":
            self.accounts.setdefault(named.get("username"), named.get("password"))
            return True
        if service == "auth" and method == "auth_logout":
            return True
        if service == "apps" and method == "addUsage":
            return True
        if service == "storage":
            return self.storage(method, named)
        if service == "reruduzi" and method == "getPIBSMART":
            return self.briefing()
        if service == "tracking" and method == "get_aircraft_flight":
            flight_id = str(len(self.flights) + 1)
            self.flights[flight_id] = {"pelin_id": named.get("pelin_id"), "aircraft": named.get("aircraft"),
                                       "points": [], "closed": False}
            return {"model": "flight", "id": flight_id}
        if service == "flight":
            flight = self.flights.get(message.get("id"))
            if flight is None:
                return None
            if method == "add_locations":
                flight["points"].extend(named.get("points", []))
                return True
            if method == "close_flight":
                flight["closed"] = True
                return True
        return None

    def briefing(self):
        """The briefing answer: the file's JSON when one is given."""
        if not self.options.briefing_answer:
            return {"aerodromes": [], "FIR": []}
        with open(self.options.briefing_answer, encoding="utf-8") as answer:
            return json.load(answer)

    def storage(self, method, named):
        if method == "getFiles":
            return [{"filename": f["filename"], "sync_id": sync_id, "filetype": f["type"]}
                    for sync_id, f in sorted(self.files.items())
                    if all(named.get(key) in (None, f[key]) for key in ("type", "path", "filename"))]
        if method == "getFile":
            found = self.files.get(named.get("sync_id"))
            return {"file": found["file"]} if found else None
        if method == "addFile":
            self.files[named["sync_id"]] = dict(named)
            return True
        return None

    def record(self, path, envelope):
        if self.options.record:
            with open(self.options.record, "a", encoding="utf-8") as out:
                out.write(json.dumps({"path": path, "envelope": envelope}) + "\n")
                out.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, value):
        body = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        services = self.server.services
        if self.path == "/API":
            with services.lock:
                failing = services.schema_failures_left > 0
                if failing:
                    services.schema_failures_left -= 1
            if failing:
                self.reply(503, {"error": "unavailable"})
            else:
                self.reply(200, services.root_schema())
            return
        if self.path == "/tracking/flights":
            with services.lock:
                self.reply(200, services.flights)
            return
        self.reply(404, {"error": "not here"})

    def do_POST(self):
        services = self.server.services
        length = int(self.headers.get("Content-Length", "0"))
        try:
            envelope = json.loads(self.rfile.read(length) or b"null")
        except ValueError:
            self.reply(400, {"error": "not JSON"})
            return
        if not self.path.startswith("/API/") or not isinstance(envelope, dict):
            self.reply(404, {"error": "not here"})
            return
        with services.lock:
            services.record(self.path, envelope)
            message = envelope.get("data") if isinstance(envelope.get("data"), dict) else {}
            result = services.call(self.path[len("/API/"):], message)
        if result is None:
            data = {"report": {"log": [{"level": 2, "description": "unknown method or object"}]}}
        else:
            data = {"result": result}
        self.reply(200, {"sessionID": SESSION, "path": "/API", "data": data})


class WeatherHandler(http.server.BaseHTTPRequestHandler):
    """The weather service: GET /weather/<authenticator>/find?stations=A-B."""

    def log_message(self, *args):
        pass

    def authenticators(self, ids):
        weather = self.server.weather
        today = weather.now().date()
        for offset in (-1, 0, 1):
            day = today + datetime.timedelta(days=offset)
            text = "%s%02d/%02d/%04d_%s" % (weather.prefix, day.month, day.day, day.year, ids)
            yield hashlib.md5(text.encode()).hexdigest()

    def do_GET(self):
        weather = self.server.weather
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.split("/")
        ids = urllib.parse.parse_qs(url.query).get("stations", [""])[0]
        good = (len(parts) == 4 and parts[1] == "weather" and parts[3] == "find"
                and parts[2] in self.authenticators(ids))
        weather.log(ids, good)
        if good:
            body = weather.answer(ids.split("-") if ids else [])
            self.send_response(200)
        else:
            body = b"forbidden"
            self.send_response(403)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Weather:
    """What the weather fake answers, from the options."""

    def __init__(self, options):
        self.prefix = options.weather_prefix
        self.time = options.weather_time
        self.answer_file = options.weather_answer
        self.log_file = options.weather_log
        self.synthetic = synthetic_weather.SyntheticWeather.from_database(options.stations) \
            if options.stations else None
        self.lock = threading.Lock()

    def now(self):
        return self.time or datetime.datetime.now(datetime.timezone.utc)

    def answer(self, ids):
        if self.answer_file:
            with open(self.answer_file, "rb") as answer:
                return answer.read()
        return json.dumps(self.synthetic.answer(ids, self.now()), sort_keys=True).encode()

    def log(self, ids, good):
        if self.log_file:
            with self.lock, open(self.log_file, "a", encoding="utf-8") as log:
                log.write("%s %s\n" % (ids, "ok" if good else "refused"))


def make_certificates(folder):
    """A throw-away CA and a "localhost" certificate signed by it, unless there."""
    os.makedirs(folder, exist_ok=True)
    certificate, key = os.path.join(folder, "server.pem"), os.path.join(folder, "server.key")
    if os.path.exists(certificate) and os.path.exists(key):
        return certificate, key

    def openssl(*arguments):
        subprocess.run(["openssl", *arguments], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca.key")
    csr, extensions = os.path.join(folder, "server.csr"), os.path.join(folder, "ext.cnf")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=Fake services CA",
            "-keyout", ca_key, "-out", ca)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", key, "-out", csr)
    with open(extensions, "w", encoding="utf-8") as out:
        out.write("subjectAltName=DNS:localhost\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-days", "30",
            "-extfile", extensions, "-out", certificate)
    return certificate, key


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--certificate")
    parser.add_argument("--key")
    parser.add_argument("--make-certificates")
    parser.add_argument("--account", action="append", default=[])
    parser.add_argument("--fail-schema", type=int, default=0)
    parser.add_argument("--auth-url")
    parser.add_argument("--record")
    parser.add_argument("--briefing-answer")
    parser.add_argument("--until-stdin-closes", action="store_true")
    parser.add_argument("--stations")
    parser.add_argument("--weather-answer")
    parser.add_argument("--weather-time", type=synthetic_weather.parse_time)
    parser.add_argument("--weather-prefix", default="PelindorWx-01")
    parser.add_argument("--weather-log")
    parser.add_argument("--weather-only", action="store_true")
    options = parser.parse_args()
    weather = options.stations or options.weather_answer
    if options.weather_only and not weather:
        parser.error("--weather-only needs --stations or --weather-answer")
    if options.make_certificates:
        options.certificate, options.key = make_certificates(options.make_certificates)
    if not options.weather_only and (not options.certificate or not options.key):
        parser.error("the services are served over HTTPS only: give --certificate and --key, "
                     "or --make-certificates")

    servers = []
    if not options.weather_only:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.certificate, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        port = server.server_address[1]
        server.services = Services(options, "https://localhost:%d" % port)
        servers.append((server, "Fake online services (not for navigation) on https://localhost:%d/API" % port))
    if weather:
        try:
            weather_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), WeatherHandler)
            weather_server.weather = Weather(options)
        except (OSError, sqlite3.Error) as error:
            print("fake_services: cannot serve the weather: %s" % error, file=sys.stderr)
            return 1
        servers.append((weather_server, "Fake weather service (not for navigation) on http://127.0.0.1:%d/weather"
                        % weather_server.server_address[1]))
    return serve(servers, options.until_stdin_closes)


def serve(servers, until_stdin_closes):
    """Prints each server's line once all listen, then serves them all (the
    first on this thread) until interrupted or, when asked, until the standard
    input reaches its end."""
    if until_stdin_closes:
        def watch_parent():
            sys.stdin.buffer.read()
            os._exit(0)
        threading.Thread(target=watch_parent, daemon=True).start()
    for _, line in servers:
        print(line, flush=True)
    for server, _ in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        servers[0][0].serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
