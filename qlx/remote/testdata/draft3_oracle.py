# Reads [[schema, value], ...] as JSON from the file named by the first
# argument and prints one line per case: "1" when Debian's draft-03 validator
# accepts the value, "0" when it refuses it. Exits with 3 when the module is
# missing.
import json
import sys

try:
    from jsonschema import Draft3Validator
except ImportError:
    sys.exit(3)

with open(sys.argv[1], encoding="utf-8") as cases:
    for schema, value in json.load(cases):
        print("1" if Draft3Validator(schema).is_valid(value) else "0")
