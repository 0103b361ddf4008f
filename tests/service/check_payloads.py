#!/usr/bin/python3
"""Checks MQTT payloads of tessaly-dncd against the JSON Schemas of its topics.

Each input line is "TOPIC PAYLOAD", as `mosquitto_sub -v` writes it; the
topic's last level (state, progress, result, directory, cmd, cancel) names
the schema, docs/payloads/LEVEL.schema.json.

  check_payloads.py FILE...         every line must be valid: each fault is
                                    told as FILE:LINE, and the status is 1
  check_payloads.py --verdicts FILE one line out for each line in: "valid",
                                    or what makes it invalid
"""

import json
import pathlib
import sys

try:
    import jsonschema
except ImportError:
    sys.exit("check_payloads.py: python3-jsonschema is not installed (scripts/install-deps.sh)")

SCHEMAS = pathlib.Path(__file__).resolve().parents[2] / "docs" / "payloads"


def load_validators(folder=SCHEMAS):
    """A validator for each topic's schema, with the shared definitions at hand."""
    store, topics = {}, {}
    for path in sorted(folder.glob("*.schema.json")):
        schema = json.loads(path.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        store[path.as_uri()] = schema
        topic = path.name.removesuffix(".schema.json")
        if topic != "common":
            topics[topic] = (path.as_uri(), schema)
    validators = {}
    for topic, (uri, schema) in topics.items():
        resolver = jsonschema.RefResolver(uri, schema, store=store)
        validators[topic] = jsonschema.Draft202012Validator(schema, resolver=resolver)
    return validators


def faults(validators, line):
    """What is wrong with one "TOPIC PAYLOAD" line (bytes): nothing when valid."""
    topic, _, payload = line.partition(b" ")
    level = topic.decode("utf-8", "replace").rsplit("/", 1)[-1]
    validator = validators.get(level)
    if validator is None:
        return [f"no schema for the topic {topic.decode('utf-8', 'replace')!r}"]
    try:
        document = json.loads(payload.decode("utf-8"))
    except (UnicodeDecodeError, ValueError, RecursionError) as error:
        return [f"not JSON: {error}"]
    return [
        f"{error.json_path}: {error.message}"
        for error in sorted(validator.iter_errors(document), key=lambda e: list(e.path))
    ]


def lines_of(name):
    with open(name, "rb") as file:
        return [line.rstrip(b"\r\n") for line in file]


def check_files(validators, names):
    bad = 0
    for name in names:
        lines = lines_of(name)
        if not lines:
            print(f"{name}: no payload to check")
            bad += 1
        for number, line in enumerate(lines, 1):
            found = faults(validators, line)
            if found:
                shown = line[:300].decode("utf-8", "replace")
                print(f"{name}:{number}: {'; '.join(found)}\n    {shown}")
                bad += 1
    return 1 if bad else 0


def main(arguments):
    validators = load_validators()
    if arguments[:1] == ["--verdicts"] and len(arguments) == 2:
        for line in lines_of(arguments[1]):
            print("; ".join(faults(validators, line)).replace("\n", " ") or "valid")
        return 0
    if not arguments or arguments[0].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    return check_files(validators, arguments)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
