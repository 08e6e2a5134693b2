#!/usr/bin/env python3
"""Smoke test of the desktop program on a virtual display: window, page, bound calls, a script run and its output, closing.

Usage: window_smoke.py PATH_TO_BRIMVALE
Runs itself under xvfb-run; exits 77 (skipped) only when xvfb-run is missing.
"""
import ctypes
import glob
import os
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
FAILED = 1
TITLE = "Brimvale - Go IDE for Moxela"
SCREEN = (1280, 720)
INNER_FLAG = "BRIMVALE_WINDOW_SMOKE_INNER"


class SmokeFailure(Exception):
    pass


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


def wait_until(what, check, limit, step=0.25):
    """Polls check() until it returns something true; fails after `limit` seconds."""
    deadline = time.monotonic() + limit
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise SmokeFailure(f"timed out after {limit} s waiting for {what}")
        time.sleep(step)


# ---- outer: a virtual display of our own -------------------------------------------------------

def run_under_xvfb(argv, script=__file__):
    """Runs `script` (this file by default) with `argv` under a virtual display of its own."""
    xvfb_run = shutil.which("xvfb-run")
    if not xvfb_run:
        print("SKIPPED: xvfb-run is not installed")
        return SKIPPED
    # Two xvfb-run -a started at the same moment may pick the same display: try again when the
    # server did not come up (the inner run never started).
    for attempt in range(1, 4):
        marker = tempfile.mktemp(prefix="brimvale-smoke-started-")
        env = dict(os.environ, **{INNER_FLAG: marker})
        code = subprocess.call([xvfb_run, "-a", "-s", f"-screen 0 {SCREEN[0]}x{SCREEN[1]}x24",
                                sys.executable, os.path.abspath(script), *argv], env=env)
        started = os.path.exists(marker)
        if started:
            os.remove(marker)
            return code
        log(f"the virtual display did not start (attempt {attempt}, exit {code})")
        time.sleep(attempt)
    return FAILED


# ---- X11 helpers -------------------------------------------------------------------------------

def xdotool(*args, check=True):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        raise SmokeFailure(f"xdotool {' '.join(map(str, args))} failed: {result.stderr.strip()}")
    return result.stdout


def find_window(title):
    out = xdotool("search", "--name", f"^{re.escape(title)}$", check=False)
    ids = [line for line in out.split() if line.isdigit()]
    return int(ids[0]) if ids else None


def geometry(window):
    out = xdotool("getwindowgeometry", window)
    pos = re.search(r"Position: (-?\d+),(-?\d+)", out)
    size = re.search(r"Geometry: (\d+)x(\d+)", out)
    if not pos or not size:
        raise SmokeFailure(f"unreadable geometry: {out!r}")
    return int(pos[1]), int(pos[2]), int(size[1]), int(size[2])


def click(x, y):
    # No --sync: it waits for a motion that never comes when the pointer is already there.
    xdotool("mousemove", x, y)
    time.sleep(0.1)
    xdotool("click", 1)


def ask_to_close(window):
    """Sends WM_DELETE_WINDOW, as a window manager's close button does (there is none here)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise SmokeFailure("cannot open the display")
    try:
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
            raise SmokeFailure("XSendEvent refused the close request")
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def screen_pixels():
    """The whole screen as raw RGB bytes."""
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], capture_output=True, timeout=60)
    if raw.returncode != 0 or len(raw.stdout) != SCREEN[0] * SCREEN[1] * 3:
        raise SmokeFailure(f"screenshot failed: {raw.stderr.decode(errors='replace').strip()}")
    return raw.stdout


ANSI_RED = (0xcd, 0x31, 0x31)  # the page's colour for a red background span


def count_colour(pixels, region, colour, tolerance=24):
    """How many pixels of a region are close to a colour."""
    left, top, width, height = region
    count = 0
    for y in range(top, top + height):
        row = (y * SCREEN[0] + left) * 3
        line = pixels[row:row + width * 3]
        for i in range(0, len(line), 3):
            if (abs(line[i] - colour[0]) <= tolerance and abs(line[i + 1] - colour[1]) <= tolerance
                    and abs(line[i + 2] - colour[2]) <= tolerance):
                count += 1
    return count


def region_spread(pixels, left, top, width, height):
    """Standard deviation of the grey level and the number of distinct colours in a region."""
    total = total_sq = count = 0
    colours = set()
    for y in range(top, top + height, 2):
        row = (y * SCREEN[0] + left) * 3
        line = pixels[row:row + width * 3]
        for i in range(0, len(line), 6):
            r, g, b = line[i], line[i + 1], line[i + 2]
            grey = (r * 299 + g * 587 + b * 114) // 1000
            total += grey
            total_sq += grey * grey
            count += 1
            colours.add((r, g, b))
    mean = total / count
    return (total_sq / count - mean * mean) ** 0.5, len(colours)


# ---- inner: the checks -------------------------------------------------------------------------

def workspace_folder(tmpdir):
    """The temporary workspace: the folder under TMPDIR that holds main.go."""
    found = glob.glob(os.path.join(tmpdir, "*", "main.go"))
    return os.path.dirname(found[0]) if found else None


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def type_text(text):
    # Escape closes any completion list the editor opened, so the next key is not taken as a choice.
    xdotool("type", "--delay", 25, text)
    xdotool("key", "Escape")


def start_program(program, root):
    """Starts the program in `root` with a private TMPDIR and settings; (process, tmpdir, stdout, stderr paths)."""
    for tool in ("xdotool", "import"):
        if not shutil.which(tool):
            raise SmokeFailure(f"{tool} is not installed")
    tmpdir = os.path.join(root, "tmp")
    os.makedirs(tmpdir)
    env = dict(os.environ, TMPDIR=tmpdir, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1",
               XDG_DATA_HOME=os.path.join(root, "data"), XDG_CACHE_HOME=os.path.join(root, "cache"),
               XDG_CONFIG_HOME=os.path.join(root, "config"))
    out_path, err_path = os.path.join(root, "stdout.txt"), os.path.join(root, "stderr.txt")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        proc = subprocess.Popen([program], env=env, stdout=out, stderr=err, stdin=subprocess.DEVNULL, cwd=root)
    return proc, tmpdir, out_path, err_path


def smoke(program, root):
    proc, tmpdir, out_path, err_path = start_program(program, root)
    try:
        return drive(proc, tmpdir, root, out_path)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        log("program output:\n" + read(out_path) + "\nprogram errors (last lines):\n"
            + "\n".join(read(err_path).splitlines()[-15:]))


def drive(proc, tmpdir, root, out_path):
    def alive():
        if proc.poll() is not None:
            raise SmokeFailure(f"the program ended early with {proc.returncode}")
        return True

    window = wait_until("the window", lambda: alive() and find_window(TITLE), 60)
    left, top, width, height = geometry(window)
    log(f"window {window} at {left},{top} size {width}x{height}")
    if (width, height) != (1200, 650):
        raise SmokeFailure(f"window size {width}x{height}, want 1200x650")

    folder = wait_until("the temporary workspace", lambda: alive() and workspace_folder(tmpdir), 60)
    log(f"temporary workspace {folder}")

    # The page has painted once the window holds more than its plain background.
    def painted():
        alive()
        spread, colours = region_spread(screen_pixels(), left, top, width, height)
        return (spread, colours) if spread > 10 and colours > 32 else None
    spread, colours = wait_until("the page to paint", painted, 60, step=1)
    log(f"screenshot: grey spread {spread:.1f}, {colours} colours")
    subprocess.run(["import", "-window", "root", os.path.join(root, "page.png")], timeout=60)

    # Bound calls: the editor's text reaches the backend (UpdateFileContent) and the periodic
    # autosave of the temporary workspace writes it to disk.
    marker = f"// smoke {secrets.token_hex(4)}"
    main_go = os.path.join(folder, "main.go")
    for attempt in range(1, 4):
        alive()
        xdotool("windowfocus", "--sync", window)
        click(left + width // 2 - 150, top + height // 2)  # inside the editor
        xdotool("key", "ctrl+End", "Return")
        type_text(marker)
        try:
            wait_until("the edited main.go on disk", lambda: marker in read(main_go), 30)
            break
        except SmokeFailure:
            if attempt == 3:
                raise
            log(f"marker not saved yet (attempt {attempt}); typing again")
    log("editor text saved through the bound calls")

    # A script run from the keyboard: relative paths refer to the workspace folder, and its
    # coloured output reaches the output pane as HTML (a red background span). The escape
    # sequence is built from runes: the editor would close a typed bracket by itself.
    ran = os.path.join(folder, "ran.txt")
    pane = (left + width * 6 // 10, top + 90, width * 4 // 10, height - 100)  # the output pane
    red_before = count_colour(screen_pixels(), pane, ANSI_RED)

    def red_shown():
        red = count_colour(screen_pixels(), pane, ANSI_RED)
        return red if red > red_before + 500 else None

    lines = ['import "os"',
             'var _ = os.WriteFile("ran.txt", []byte("ran"), 0o644)',
             'var esc = string(rune(27)) + string(rune(91))',
             'print(esc + "41m" + "' + "M" * 30 + '")']
    for attempt in range(1, 4):
        alive()
        xdotool("windowfocus", "--sync", window)
        click(left + width // 2 - 150, top + height // 2)
        xdotool("key", "ctrl+a", "BackSpace")
        for i, line in enumerate(lines):
            if i:
                xdotool("key", "End", "Return")
            type_text(line)
        xdotool("key", "ctrl+Return")
        log("script typed and run")
        try:
            wait_until("ran.txt written by the script", lambda: read(ran) == "ran", 30)
            red = wait_until("the red output in the pane", red_shown, 20, step=1)
            break
        except SmokeFailure:
            if attempt == 3:
                raise
            log(f"no run result yet (attempt {attempt}); typing the script again")
    log(f"script run wrote its file into the workspace and showed its output ({red} red pixels)")
    subprocess.run(["import", "-window", "root", os.path.join(root, "after-run.png")], timeout=60)

    # Closing asks about the temporary workspace; "No (N)" closes without saving.
    dialog = None
    for attempt in range(1, 4):
        alive()
        ask_to_close(window)
        try:
            dialog = wait_until("the unsaved-work question",
                                lambda: proc.poll() is not None or find_window("Save Workspace"), 20)
            break
        except SmokeFailure:
            if attempt == 3:
                raise
            log(f"no answer to the close request (attempt {attempt}); asking again")
    if proc.poll() is None:
        d_left, d_top, d_width, d_height = geometry(dialog)
        log(f"dialog at {d_left},{d_top} size {d_width}x{d_height}")
        # Two buttons share the dialog's bottom row: "Yes (Y)" on the left, "No (N)" on the right.
        click(d_left + d_width * 3 // 4, d_top + d_height - 16)
    try:
        code = proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        raise SmokeFailure("the program did not exit after the close was confirmed")
    output = read(out_path)
    if code != 0:
        raise SmokeFailure(f"exit code {code}")
    for line in ("Brimvale is starting...", "Dialog selection: 'No (N)'", "Brimvale is shutting down..."):
        if line not in output:
            raise SmokeFailure(f"missing console line {line!r}")
    if os.path.exists(folder):
        raise SmokeFailure("the temporary workspace was not removed on close")
    log("closed after the question; temporary workspace removed")


def inner(argv):
    with open(os.environ[INNER_FLAG], "w"):
        pass
    if len(argv) != 1:
        print(__doc__)
        return FAILED
    program = os.path.abspath(argv[0])
    root = tempfile.mkdtemp(prefix="brimvale-smoke-")
    try:
        smoke(program, root)
    except SmokeFailure as failure:
        log(f"FAILED: {failure} (screenshots and logs kept in {root})")
        return FAILED
    if not os.environ.get("BRIMVALE_SMOKE_KEEP"):
        shutil.rmtree(root, ignore_errors=True)
    log(f"PASSED{' (kept ' + root + ')' if os.environ.get('BRIMVALE_SMOKE_KEEP') else ''}")
    return 0


if __name__ == "__main__":
    if os.environ.get(INNER_FLAG):
        sys.exit(inner(sys.argv[1:]))
    sys.exit(run_under_xvfb(sys.argv[1:]))
