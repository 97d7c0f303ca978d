"""The SVG of `cpugauge-cli history --plot` is well-formed and draws every run, with its axes
labelled as the console writes figures and dates.

Usage: history-plot-check.py PROGRAM
"""
import locale
import os
import sqlite3
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"


def has_locale(name):
    try:
        locale.setlocale(locale.LC_ALL, name)
        return True
    except locale.Error:
        return False
    finally:
        locale.setlocale(locale.LC_ALL, "C")


def texts(panel, role):
    return [text.text for text in panel.findall(f"{SVG}text[@class='{role}']")]


def main(program):
    # A locale that groups with dots, where it is installed, shows the plot in the user's figures.
    user = "de_DE.UTF-8" if has_locale("de_DE.UTF-8") else "C"
    with tempfile.TemporaryDirectory() as state:
        env = dict(os.environ, XDG_STATE_HOME=state, LC_ALL="C")
        for _ in range(3):
            subprocess.run([program, "cpu", "whetstone", "speed", "--repeat", "3"], env=env,
                           check=True, stdout=subprocess.DEVNULL)
        with sqlite3.connect(os.path.join(state, "cpugauge", "history.sqlite3")) as db:
            db.execute("UPDATE runs SET doubts = 'made doubtful' WHERE measurement = 'whetstone'"
                       " AND id = (SELECT min(id) FROM runs WHERE measurement = 'whetstone')")
            db.execute("UPDATE runs SET doubts = '' WHERE id > (SELECT min(id) FROM runs)"
                       " AND doubts != 'made doubtful'")
        plot = os.path.join(state, "plot.svg")
        listing = subprocess.run([program, "history", "--plot", plot], env=dict(env, LC_ALL=user),
                                 check=True, stdout=subprocess.PIPE, text=True).stdout
        generation = subprocess.run([program, "cpu", "--no-save"], env=env, check=True,
                                    stdout=subprocess.PIPE, text=True).stdout
        root = ElementTree.parse(plot).getroot()  # raises on anything not well-formed

    assert root.tag == SVG + "svg", root.tag
    panels = {texts(panel, "y-title")[0]: panel for panel in root.findall(SVG + "g")}
    assert sorted(panels) == ["CPU type", "Speed index", "Whetstone (KWIPS)"], sorted(panels)
    for title, panel in panels.items():
        circles = panel.findall(SVG + "circle")
        assert len(circles) == 3, (title, len(circles))
        # The runs' dates as the listing writes them.
        day = listing.split()[0]
        assert any(day in text for text in texts(panel, "x-title")), (day, texts(panel, "x-title"))
        assert "Clean runs" in texts(panel.find(SVG + "g"), "legend"), title
    for title in ["Speed index", "Whetstone (KWIPS)"]:
        panel = panels[title]
        assert panel.findall(SVG + "rect[@class='band']"), "no band"
        assert panel.findall(SVG + "line[@class='median']"), "no median"
        assert texts(panel, "y-tick")[0] == "0", texts(panel, "y-tick")
    # Whetstone figures run to millions: its top tick is grouped as the user groups them.
    top = texts(panels["Whetstone (KWIPS)"], "y-tick")[-1]
    assert ("." if user != "C" else ",") in top, (user, top)
    shown = generation.split(": ", 1)[1].strip()
    assert texts(panels["CPU type"], "y-tick") == [shown], (texts(panels["CPU type"], "y-tick"),
                                                           shown)
    assert texts(panels["CPU type"], "note"), "no note that generations are no amounts"
    hollow = [c for c in panels["Whetstone (KWIPS)"].findall(SVG + "circle")
              if c.get("class") == "doubtful"]
    assert len(hollow) == 1 and hollow[0].get("fill") == "none", hollow
    print(f"ok: the plot is well-formed SVG with 9 runs in 3 panels, 1 of them hollow, bands "
          f"and medians, figures in {user}'s separators and the listing's dates")


if __name__ == "__main__":
    main(sys.argv[1])
