"""Prometheus's text format as the tests read it: the samples by series, each series written with
its labels sorted and unescaped, so that files and scrapes that order or escape them otherwise
compare."""
import json
import re

LABEL = re.compile(r'\s*([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\]|\\.)*)"\s*,?')
ESCAPE = re.compile(r"\\(.)")


def unescaped(value):
    return ESCAPE.sub(lambda m: "\n" if m.group(1) == "n" else m.group(1), value)


def series_name(name, labels):
    """name{a="1",b="2"} with the labels sorted and their values quoted as JSON; name alone
    without labels. An empty label is none, as the server has it."""
    labels = {k: v for k, v in labels.items() if v}
    if not labels:
        return name
    return name + "{" + ",".join(f"{k}={json.dumps(v)}" for k, v in sorted(labels.items())) + "}"


def parse(line):
    """(name, labels, value) of a sample line."""
    series, value = line.rsplit(" ", 1)
    name, _, rest = series.partition("{")
    labels = {}
    rest = rest.rstrip("}")
    while rest:
        match = LABEL.match(rest)
        if not match:
            raise ValueError(f"labels not in the text format: {line}")
        labels[match.group(1)] = unescaped(match.group(2))
        rest = rest[match.end():]
    return name, labels, float(value)


def samples(path):
    """Every sample of a file or scrape, by series_name."""
    found = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                name, labels, value = parse(line)
                found[series_name(name, labels)] = value
    return found
