"""Plants a step in a history that holds a real Whetstone run of this machine: seed-step.py
HISTORY. The run becomes sixteen clean hourly runs ending an hour before it, the last eight at four
fifths of its figure; prints the time of the first of those, in seconds since 1970."""
import sqlite3
import sys

HOUR_MS = 3_600_000
db = sqlite3.connect(sys.argv[1])
db.row_factory = sqlite3.Row
real = dict(db.execute("SELECT * FROM runs WHERE measurement = 'whetstone' "
                       "ORDER BY time_ms DESC LIMIT 1").fetchone())
del real["id"]
db.execute("DELETE FROM runs")
for i in range(16):
    value = real["value"] * (1 if i < 8 else 0.8)
    # Samples as the program keeps them: the shortest text that reads back the same number.
    run = dict(real, time_ms=real["time_ms"] - (16 - i) * HOUR_MS, value=value,
               samples=repr(value), doubts="")
    db.execute(f"INSERT INTO runs ({', '.join(run)}) VALUES ({', '.join('?' * len(run))})",
               list(run.values()))
db.commit()
db.close()
print((real["time_ms"] - 8 * HOUR_MS) / 1000)
