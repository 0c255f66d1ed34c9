#!/usr/bin/env python3
"""A stand-in for the weather service, on 127.0.0.1 and a port the system
chooses (printed on the first line of standard output).

GET /weather/<md5>/find?stations=A-B checks the authenticator, the MD5 of the
prefix, the UTC date as MM/DD/YYYY (today or the day before or after) and
"_" with the ids; a wrong one gets 403. Otherwise the answer is the current
content of the answer file, whatever it holds (the test writes it). Every
request is logged as one line "<ids> <ok|refused>" to the log file."""
import argparse
import datetime
import hashlib
import http.server
import sys
import urllib.parse


def authenticators(prefix, ids):
    today = datetime.datetime.now(datetime.timezone.utc).date()
    for offset in (-1, 0, 1):
        day = today + datetime.timedelta(days=offset)
        text = "%s%02d/%02d/%04d_%s" % (prefix, day.month, day.day, day.year, ids)
        yield hashlib.md5(text.encode()).hexdigest()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--answer", required=True)
    parser.add_argument("--log", required=True)
    options = parser.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            parts = url.path.split("/")
            ids = urllib.parse.parse_qs(url.query).get("stations", [""])[0]
            good = (len(parts) == 4 and parts[1] == "weather" and parts[3] == "find"
                    and parts[2] in authenticators(options.prefix, ids))
            with open(options.log, "a") as log:
                log.write("%s %s\n" % (ids, "ok" if good else "refused"))
            if good:
                with open(options.answer, "rb") as answer:
                    body = answer.read()
                self.send_response(200)
            else:
                body = b"forbidden"
                self.send_response(403)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *arguments):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
