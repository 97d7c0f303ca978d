"""Checks that every sample of a Prometheus text file is in a scrape, with the same value:
same-series.py FILE SCRAPE. The exporter may write numbers differently (6.1e+06 for 6100000), and
labels in another order."""
import sys

from promtext import samples

expected, scraped = samples(sys.argv[1]), samples(sys.argv[2])
missing = {s: v for s, v in expected.items() if scraped.get(s) != v}
if not expected or missing:
    sys.exit(f"not served as written: {missing or 'an empty file'}")
