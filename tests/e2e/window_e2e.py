"""Drives the installed cpugauge the way a screen reader and a window manager would.

Usage: window_e2e.py PREFIX SCREENSHOT [x11|x11-1.5x|x11-2x|wayland]

Runs inside a desktop session with a D-Bus session bus: an X session with a window manager (see
window-e2e.sh), or a Wayland compositor (see window-e2e-wayland.sh). Finds the buttons and labels
over AT-SPI, presses them and reads the results, and answers the error box a missing plug-in
brings up; under X11 it also checks the window's bounds, minimises and restores it and reads its
icon name (a Wayland client never learns that it was minimised). A program built for another
processor runs under the emulator CPUGAUGE_EMULATOR names (its words separated by blanks).
"""

import os
import re
import shlex
import subprocess
import sys
import time

import pyatspi

EMULATOR = shlex.split(os.environ.get("CPUGAUGE_EMULATOR", ""))
# Under an emulator the program starts and measures several times slower.
TIMEOUT = 60.0 if EMULATOR else 20.0


def wait_for(what, probe, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # the tree changes under us while the program works
            last_error = error
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what} (last error: {last_error})")


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def generation_pattern(program):
    """What CPU Type shows for the processor the program was built for: the architecture's version
    on 64-bit ARM (ELF machine 183), the family on x86."""
    with open(program, "rb") as elf:
        machine = int.from_bytes(elf.read(20)[18:20], "little")
    return r"ARMv[89]" if machine == 183 else r"80386|80486|Pentium|P[ 0-9]{2}"


def find_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "cpugauge":
            return app
    return None


def find(root, role, name=None):
    for accessible in descendants(root):
        if accessible.getRole() == role and (name is None or accessible.name == name):
            return accessible
    return None


def press(accessible):
    actions = accessible.queryAction()
    for index in range(actions.nActions):
        if actions.getName(index).lower() in ("press", "click"):
            actions.doAction(index)
            return
    raise AssertionError(f"{accessible.name!r} has no press action")


def xprop(window, prop):
    out = subprocess.run(["xprop", "-id", window, prop], capture_output=True, text=True,
                         check=True).stdout
    return out.strip()


def icon_name(window):
    """The icon name, when old (WM_ICON_NAME) and new (_NET_WM_ICON_NAME) taskbars read the same."""
    names = {re.search(r'= "(.*)"$', xprop(window, prop)) for prop in
             ("WM_ICON_NAME", "_NET_WM_ICON_NAME")}
    values = {match.group(1) if match else None for match in names}
    return values.pop() if len(values) == 1 else None


def passed(message):
    """Logs a step whose own wait or lookup has already failed the run if it did not hold."""
    print("ok:", message, flush=True)


def check(condition, message):
    if not condition:
        raise AssertionError(message)
    passed(message)


def check_x11_window(screenshot, scale):
    window = wait_for("the main window", lambda: subprocess.run(
        ["xdotool", "search", "--name", "^PlusStyleForm$"], capture_output=True,
        text=True).stdout.split()[0])
    def outer_bounds():
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                              check=True).stdout
        x, y, width, height = (int(re.search(rf"{key}: +(-?\d+)", info).group(1)) for key in
                               ("Absolute upper-left X", "Absolute upper-left Y", "Width",
                                "Height"))
        extents = xprop(window, "_NET_FRAME_EXTENTS")
        if "=" not in extents:
            raise ValueError(f"no frame yet: {extents}")
        left, right, top, bottom = (int(v) for v in re.findall(r"\d+", extents.split("=")[1]))
        return (x - left, y - top, width + left + right, height + top + bottom)
    designed = tuple(round(scale * v) for v in (200, 108, 511, 290))
    # Scaled, Qt rounds each side of the window manager's frame to whole logical pixels, and an
    # odd frame height leaves an even client one pixel short: a pixel or two either way.
    tolerance = 0 if scale == 1 else 2
    # The window manager frames the window in its own time: on a busy machine, seconds.
    wait_for("the designed outer bounds", lambda: all(
        abs(a - b) <= tolerance for a, b in zip(outer_bounds(), designed)))
    passed(f"outer window bounds are {outer_bounds()}, designed {designed}")
    # A dock matches the window to its launcher by the class the desktop entry names.
    check(xprop(window, "WM_CLASS") == 'WM_CLASS(STRING) = "cpugauge", "cpugauge"',
          "WM_CLASS is cpugauge, the desktop entry's StartupWMClass")
    subprocess.run(["import", "-frame", "-window", window, screenshot], check=True)
    check(os.path.getsize(screenshot) > 0, f"screenshot saved as {screenshot}")

    return window


def check_shipped_screenshot(prefix, screenshot):
    """The screenshot the metadata names shows the window as it is now: taken the same way, it
    has the same size (the figures in it differ from run to run)."""
    shipped = os.path.join(prefix, "share", "cpugauge", "screenshots", "cpugauge.png")
    def size(image):
        return subprocess.run(["identify", "-format", "%wx%h", image], capture_output=True,
                              text=True, check=True).stdout
    check(size(shipped) == size(screenshot),
          f"the shipped screenshot is {size(shipped)} and the window is {size(screenshot)} "
          "(scripts/screenshot.sh takes it anew)")


def check_hand_cursor(link, scale):
    """The server's cursor over the link: the hand at the screen's scale, the hot spot on its tip."""
    reader = os.environ.get("CPUGAUGE_CURSOR_IMAGE")
    if not reader:
        passed("no cursor reader given: the hand's hot spot is not checked")
        return
    check(os.access(reader, os.X_OK), f"the cursor reader {reader} can run")
    x, y, width, height = link.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    # Qt gives the extents in its logical pixels, the pointer moves in the screen's.
    subprocess.run(["xdotool", "mousemove", str(round((x + width // 2) * scale)),
                    str(round((y + height // 2) * scale))], check=True, timeout=10)
    size = round(32 * scale)

    def hand():
        lines = subprocess.run([reader], capture_output=True, text=True,
                               check=True).stdout.splitlines()
        w, h, hot_x, hot_y = (int(v) for v in lines[0].split())
        return (w, h, hot_x, hot_y, [[int(p, 16) for p in row.split()] for row in lines[1:]]) \
            if (w, h) == (size, size) else None
    w, h, hot_x, hot_y, pixels = wait_for(f"a {size}-pixel hand over the link", hand, timeout=5)
    alpha = lambda px, py: pixels[py][px] >> 24
    dark = lambda px, py: (pixels[py][px] & 0xffffff) < 0x404040
    check(alpha(hot_x, hot_y) > 0xc0 and dark(hot_x, hot_y) and alpha(0, 0) == 0 and
          alpha(max(hot_x - round(3 * scale), 0), hot_y) == 0,
          f"the hand is {w}x{h} with its hot spot ({hot_x},{hot_y}) on the fingertip")


def check_doubt_marks(app, labels):
    """A figure whose description says it is doubtful has a mark beside it, an image named after
    the figure whose description is those lines; a clean one has none showing. Which one a run
    gets depends on what else the machine does meanwhile: either way the two must agree."""
    for key, label in labels.items():
        doubts = "\n".join(line for line in label.description.splitlines()
                           if line.startswith("Doubtful: "))
        marks = [accessible for accessible in descendants(app)
                 if accessible.getRole() == pyatspi.ROLE_IMAGE
                 and accessible.name == f"{label.name} is doubtful"
                 and accessible.getState().contains(pyatspi.STATE_SHOWING)]
        if doubts:
            check(len(marks) == 1 and marks[0].description == doubts,
                  f"{key}'s doubtful figure has a mark saying {doubts!r}")
        else:
            check(not marks, f"{key}'s figure is clean and has no mark")


def minimise_and_restore(window):
    check(icon_name(window) == "cpugauge", "icon name starts as the program's title")
    subprocess.run(["xdotool", "windowminimize", "--sync", window], check=True, timeout=10)
    wait_for("the window to be iconic", lambda: "Iconic" in xprop(window, "WM_STATE"))
    wait_for("the saved title", lambda: icon_name(window) == "cpugauge")
    passed("minimised: icon name is the saved title 'cpugauge'")
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True, timeout=10)
    wait_for("the main form's caption", lambda: icon_name(window) == "PlusStyleForm")
    passed("restored: icon name is the main form's caption 'PlusStyleForm'")
    subprocess.run(["xdotool", "windowminimize", "--sync", window], check=True, timeout=10)
    wait_for("the saved title again", lambda: icon_name(window) == "cpugauge")
    passed("minimised again: icon name is back to 'cpugauge'")
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True, timeout=10)
    wait_for("the window to be normal", lambda: "Normal" in xprop(window, "WM_STATE"))


def second_error_box(app, buttons, plugin, caption):
    """The error box again, captioned with what the title is by now."""
    os.rename(plugin, plugin + ".away")
    press(buttons["CPU Speed ( NOT Mhz !)"])
    box = wait_for("the second error box", lambda: find(app, pyatspi.ROLE_ALERT))
    check(box.name == caption, f"the second error box caption is {box.name!r}")
    press(wait_for("the OK button", lambda: find(box, pyatspi.ROLE_PUSH_BUTTON, "OK")))
    wait_for("the error box to close", lambda: find(app, pyatspi.ROLE_ALERT) is None)
    os.rename(plugin + ".away", plugin)


def wayland_screenshot(screenshot):
    """weston-screenshooter saves the whole output into the current folder."""
    folder = os.path.dirname(screenshot)
    before = set(os.listdir(folder))
    subprocess.run(["weston-screenshooter"], cwd=folder, check=True, timeout=20,
                   stderr=subprocess.DEVNULL)
    taken = [name for name in set(os.listdir(folder)) - before
             if name.startswith("wayland-screenshot")]
    check(len(taken) == 1, "the compositor took a screenshot")
    os.replace(os.path.join(folder, taken[0]), screenshot)
    passed(f"screenshot saved as {screenshot}")


def main():
    prefix, screenshot = sys.argv[1], sys.argv[2]
    mode = sys.argv[3] if len(sys.argv) > 3 else "x11"
    wayland = mode == "wayland"
    plugin = os.path.join(prefix, "lib", "cpugauge", "CPU.dll")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_QPA_PLATFORM="wayland" if wayland else "xcb", LC_ALL="C.UTF-8")
    executable = os.path.join(prefix, "bin", "cpugauge")
    program = subprocess.Popen(EMULATOR + [executable], env=env, stderr=subprocess.PIPE, text=True)
    try:
        app = wait_for("the program on the accessibility bus", find_app)
        buttons = {}
        for name in ("CPU Type", "CPU Speed ( NOT Mhz !)", "Whetstones Index"):
            buttons[name] = wait_for(f"button {name!r}",
                                     lambda n=name: find(app, pyatspi.ROLE_PUSH_BUTTON, n))
        labels = {}
        for name in ("Label1", "Label2", "Label3"):
            labels[name] = wait_for(f"label {name!r}",
                                    lambda n=name: find(app, pyatspi.ROLE_LABEL, n))
        passed("three buttons and three labels found by their texts")
        link = wait_for("the contact link", lambda: find(app, pyatspi.ROLE_LINK))
        actions = link.queryAction()
        check(any(actions.getName(i).lower() == "press" for i in range(actions.nActions)),
              f"the contact link {link.name!r} is a link with a press action")

        press(buttons["CPU Type"])
        generation = wait_for("a generation in Label1", lambda: re.fullmatch(
            generation_pattern(executable), labels["Label1"].name))
        passed(f"CPU Type shows {generation.group(0)!r} in Label1")

        press(buttons["Whetstones Index"])
        rate = wait_for("a number in Label3", lambda: re.fullmatch(
            r"[0-9]{1,3}(,[0-9]{3})*\.[0-9]{2}|\.[0-9]{2}", labels["Label3"].name))
        passed(f"Whetstones Index shows {rate.group(0)!r} in Label3")

        press(buttons["CPU Speed ( NOT Mhz !)"])
        speed = wait_for("a speed in Label2", lambda: re.fullmatch(
            r"Now = [0-9]*\.[0-9]{2}", labels["Label2"].name))
        passed(f"CPU Speed shows {speed.group(0)!r} in Label2")

        if wayland:
            wayland_screenshot(screenshot)
        else:
            scale = {"x11": 1, "x11-1.5x": 1.5, "x11-2x": 2}[mode]
            window = check_x11_window(screenshot, scale)
            if mode == "x11":
                check_shipped_screenshot(prefix, screenshot)
            check_hand_cursor(link, scale)

        os.rename(plugin, plugin + ".away")
        before = labels["Label2"].name
        press(buttons["CPU Speed ( NOT Mhz !)"])
        box = wait_for("the error box", lambda: find(app, pyatspi.ROLE_ALERT))
        # Title is still the program's name: no minimise has switched it yet.
        check(box.name == "cpugauge", f"error box caption is {box.name!r}")
        message = wait_for("the error text", lambda: find(box, pyatspi.ROLE_LABEL,
                                                          "Cannot load CPU.dll "))
        check(message is not None, "error box text is 'Cannot load CPU.dll '")
        if wayland:
            wayland_screenshot(screenshot.replace(".png", "-error.png"))
        check(labels["Label2"].name == before, "Label2 keeps its text")
        press(wait_for("the OK button", lambda: find(box, pyatspi.ROLE_PUSH_BUTTON, "OK")))
        wait_for("the error box to close", lambda: find(app, pyatspi.ROLE_ALERT) is None)

        os.rename(plugin + ".away", plugin)
        press(buttons["CPU Type"])
        press(buttons["Whetstones Index"])
        wait_for("a new Whetstone result", lambda: labels["Label3"].name != rate.group(0))
        # How the figure was taken is in the label's description, as a screen reader reads it.
        description = wait_for("two readings in Label3's description", lambda: re.search(
            r"^2 readings: median [0-9,]+\.[0-9]{2}, (both the same|from [0-9,]+\.[0-9]{2} to "
            r"[0-9,]+\.[0-9]{2})$",
            labels["Label3"].description, re.M) and labels["Label3"].description)
        check(re.search(r"^Took [0-9]+\.[0-9] ms$", description, re.M) and
              "of its run time" in description,
              "Label3's description gives the time, the conditions and the readings so far")
        check_doubt_marks(app, labels)
        check(program.poll() is None, "after the error the window still answers")

        if wayland:
            passed("no minimise and restore steps: a Wayland client is not told it was minimised")
            second_error_box(app, buttons, plugin, "cpugauge")
        else:
            minimise_and_restore(window)
            # The restore made the main form's caption the title, and so the error box's caption.
            second_error_box(app, buttons, plugin, "PlusStyleForm")

    finally:
        program.terminate()
        try:
            _, errors = program.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            program.kill()
            _, errors = program.communicate()
    # Qt's warnings (a cursor it cannot draw, a missing plug-in) are a user's problem too.
    sys.stderr.write(errors)
    check(not errors.strip(), "the program printed no warnings")


if __name__ == "__main__":
    main()
