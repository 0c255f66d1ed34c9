#!/usr/bin/env python3
"""Invented METAR and TAF reports for the stations of a station database,
in the weather service's answer form {"<id>": {"metars": [text], "tafs":
[text]}}. NOT FOR NAVIGATION: every report ends with the remark "RMK
SYNTHETIC NOT FOR NAVIGATION".

As a library (the services fake imports it):

    weather = SyntheticWeather.from_database("stations.sql")
    answer = weather.answer(["LFMN", "LFMD"], now)   # now: aware UTC datetime

As a command, the answer as JSON on the standard output:

    synthetic_weather.py --stations stations.sql [--time 2026-12-15T11:20Z] [ID ...]

(every station of the database when no id is given).

The weather of a station is fixed for each half hour, drawn from its id and
that half hour, so the same request gives the same answer; across stations
and half hours it ranges from clear to low cloud and fog.
"""
import argparse
import datetime
import hashlib
import json
import os
import random
import sqlite3
import sys
import urllib.parse

NOT_FOR_NAVIGATION = "RMK SYNTHETIC NOT FOR NAVIGATION"

# Conditions, from good to poor: visibility, weather, clouds.
CONDITIONS = (
    ("CAVOK", None, None),
    ("9999", None, "FEW040"),
    ("9999", None, "SCT035 BKN080"),
    ("6000", "-RA", "BKN025"),
    ("4000", "-SHRA", "SCT015 BKN020CB"),
    ("2500", "BR", "OVC008"),
    ("0800", "FG", "BKN002"),
    ("3000", "+TSRA", "FEW012 BKN015CB"),
)


def temperature_text(value):
    return ("M%02d" % -value) if value < 0 else ("%02d" % value)


class SyntheticWeather:
    def __init__(self, stations):
        """stations: {id: elevation in feet}."""
        self.stations = dict(stations)

    @classmethod
    def from_database(cls, path):
        # Read-only needs the URI form; the path is quoted so that "?" or "#"
        # in it stay part of the name.
        database = sqlite3.connect("file:%s?mode=ro" % urllib.parse.quote(os.path.abspath(path)), uri=True)
        try:
            rows = database.execute("SELECT waypoint_id, waypoint_elevation FROM waypoints").fetchall()
        finally:
            database.close()
        return cls({identifier: elevation or 0 for identifier, elevation in rows})

    def answer(self, station_ids, now):
        """The reports of the known ids among those asked for; unknown ids
        get no entry, as with the real service."""
        return {identifier: {"metars": [self.metar(identifier, now)], "tafs": [self.taf(identifier, now)]}
                for identifier in station_ids if identifier in self.stations}

    @staticmethod
    def _draw(identifier, moment):
        seed = hashlib.sha256(("%s %s" % (identifier, moment.isoformat())).encode()).digest()
        return random.Random(seed)

    @staticmethod
    def _wind(draw):
        if draw.random() < 0.15:
            return "VRB%02dKT" % draw.randint(1, 4)
        direction = draw.randrange(10, 370, 10)
        speed = draw.randint(3, 22)
        gust = "G%02d" % (speed + draw.randint(8, 15)) if speed > 15 else ""
        return "%03d%02d%sKT" % (direction, speed, gust)

    @staticmethod
    def _conditions(condition):
        visibility, weather, clouds = condition
        return " ".join(group for group in (visibility, weather, clouds) if group)

    def metar(self, identifier, now):
        """Issued at the last :20 or :50 before now."""
        issued = now.replace(second=0, microsecond=0)
        issued -= datetime.timedelta(minutes=(issued.minute - 20) % 30)
        draw = self._draw(identifier, issued)
        temperature = round(draw.randint(2, 24) - self.stations[identifier] / 500)
        dew_point = temperature - draw.randint(0, 8)
        qnh = draw.randint(995, 1032)
        return "METAR %s %sZ %s %s %s/%s Q%d NOSIG %s" % (
            identifier, issued.strftime("%d%H%M"), self._wind(draw), self._conditions(draw.choice(CONDITIONS)),
            temperature_text(temperature), temperature_text(dew_point), qnh, NOT_FOR_NAVIGATION)

    def taf(self, identifier, now):
        """Issued at the last whole 6 hours, valid 24 hours from then, with a
        change and a probable spell."""
        issued = now.replace(minute=0, second=0, microsecond=0)
        issued -= datetime.timedelta(hours=issued.hour % 6)
        draw = self._draw(identifier, issued)

        def period(start, hours):
            end = start + datetime.timedelta(hours=hours)
            # The period's end at midnight is hour 24 of the day before.
            end_text = (end - datetime.timedelta(days=1)).strftime("%d24") if end.hour == 0 else end.strftime("%d%H")
            return "%s/%s" % (start.strftime("%d%H"), end_text)

        change = issued + datetime.timedelta(hours=draw.randint(4, 10))
        spell = issued + datetime.timedelta(hours=draw.randint(12, 18))
        return "TAF %s %sZ %s %s %s BECMG %s %s %s PROB30 TEMPO %s %s %s" % (
            identifier, issued.strftime("%d%H%M"), period(issued, 24), self._wind(draw),
            self._conditions(draw.choice(CONDITIONS)), period(change, 2), self._wind(draw),
            self._conditions(draw.choice(CONDITIONS)), period(spell, 4), self._conditions(draw.choice(CONDITIONS)),
            NOT_FOR_NAVIGATION)


def parse_time(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%MZ").replace(tzinfo=datetime.timezone.utc)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Invented METAR and TAF reports, not for navigation.")
    parser.add_argument("--stations", required=True, help="the station database (stations_db.py)")
    parser.add_argument("--time", type=parse_time, help="UTC, as 2026-12-15T11:20Z (default: now)")
    parser.add_argument("ids", nargs="*")
    options = parser.parse_args(argv)
    try:
        weather = SyntheticWeather.from_database(options.stations)
    except sqlite3.Error as error:
        print("synthetic_weather: cannot read %s: %s" % (options.stations, error), file=sys.stderr)
        return 1
    now = options.time or datetime.datetime.now(datetime.timezone.utc)
    json.dump(weather.answer(options.ids or sorted(weather.stations), now), sys.stdout, indent=1, sort_keys=True)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
