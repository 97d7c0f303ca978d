"""The SVG of `cpugauge-cli history --plot` is well-formed and draws every run.

Usage: history-plot-check.py PROGRAM
"""
import os
import sqlite3
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"


def main(program):
    with tempfile.TemporaryDirectory() as state:
        env = dict(os.environ, XDG_STATE_HOME=state, LC_ALL="C")
        for _ in range(3):
            subprocess.run([program, "whetstone", "speed", "--repeat", "3"], env=env,
                           check=True, stdout=subprocess.DEVNULL)
        with sqlite3.connect(os.path.join(state, "cpugauge", "history.sqlite3")) as db:
            db.execute("UPDATE runs SET doubts = 'made doubtful' WHERE measurement = 'whetstone'"
                       " AND id = (SELECT min(id) FROM runs WHERE measurement = 'whetstone')")
            db.execute("UPDATE runs SET doubts = '' WHERE id > (SELECT min(id) FROM runs)"
                       " AND doubts != 'made doubtful'")
        plot = os.path.join(state, "plot.svg")
        subprocess.run([program, "history", "--plot", plot], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        root = ElementTree.parse(plot).getroot()  # raises on anything not well-formed

    assert root.tag == SVG + "svg", root.tag
    panels = root.findall(SVG + "g")
    assert len(panels) == 2, "one panel each for speed and whetstone"
    for panel in panels:
        circles = panel.findall(SVG + "circle")
        assert len(circles) == 3, len(circles)
        assert panel.findall(SVG + "rect[@class='band']"), "no band"
        assert panel.findall(SVG + "line[@class='median']"), "no median"
    hollow = [c for c in root.iter(SVG + "circle") if c.get("class") == "doubtful"]
    assert len(hollow) == 1 and hollow[0].get("fill") == "none", hollow
    print("ok: the plot is well-formed SVG with 6 runs, 1 of them hollow, bands and medians")


if __name__ == "__main__":
    main(sys.argv[1])
