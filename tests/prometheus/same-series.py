"""Checks that every sample of a Prometheus text file is in a scrape, with the same value:
same-series.py FILE SCRAPE. The exporter may write numbers differently (6.1e+06 for 6100000)."""
import sys


def samples(path):
    found = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                series, value = line.rsplit(" ", 1)
                found[series] = float(value)
    return found


expected, scraped = samples(sys.argv[1]), samples(sys.argv[2])
missing = {s: v for s, v in expected.items() if scraped.get(s) != v}
if not expected or missing:
    sys.exit(f"not served as written: {missing or 'an empty file'}")
