"""Drive a Windows program under Wine on an X display, with no accessibility bus.

Wine's windows are X windows named by their captions, so xdotool finds and types into them. A
Qt message box on Windows copies its title, text and buttons to the clipboard on Ctrl+C, and
Wine hands its clipboard to X, so the exact text of a message can be read back with xclip.
"""

import os
import subprocess

from e2e_driver import CaseFailure, Patience, grey_pixels, screenshot, xdotool

PATIENCE = Patience(limit=20.0, poll=0.1)
wait_for = PATIENCE.wait_for
hold_for = PATIENCE.hold_for
CLIPBOARD_SENTINEL = "zintrova-e2e: nothing copied yet"


def windows_named(pattern):
    """The ids of the visible windows whose name matches the regular expression."""
    found = xdotool("search", "--onlyvisible", "--name", pattern, check=False)
    return [line for line in found.splitlines() if line]


def windows_of(program_file):
    """The ids of the visible windows of a Windows program, whatever their names: Wine names
    each window's class after the program's file."""
    pattern = "^" + program_file.replace(".", "\\.") + "$"
    found = xdotool("search", "--onlyvisible", "--classname", pattern, check=False)
    return [line for line in found.splitlines() if line]


def window_name(window_id):
    """The window's caption, or nothing once it is gone."""
    return xdotool("getwindowname", window_id, check=False)


def clipboard_text():
    result = subprocess.run(
        ["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=10, check=False
    )
    return result.stdout.decode("utf-8", errors="replace") if result.returncode == 0 else ""


class Clipboard:
    """The X clipboard, written by an xclip that serves it until someone else owns it."""

    def __init__(self):
        self._server = None

    def put(self, text):
        self.release()
        self._server = subprocess.Popen(
            ["xclip", "-selection", "clipboard", "-quiet"],
            stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        self._server.stdin.write(text.encode("utf-8"))
        self._server.stdin.close()
        wait_for("the clipboard to hold the text", lambda: clipboard_text() == text, 10)

    def taken(self):
        """Whether another client owns the clipboard now: the xclip that served it ends as it
        loses it."""
        return self._server is not None and self._server.poll() is not None

    def release(self):
        if self._server and self._server.poll() is None:
            self._server.terminate()
            self._server.wait(5)
        self._server = None


class WineProgram:
    """One run of a Windows program under Wine, in a working folder of its own.

    Started by its path, the program is this script's child. Started through the shell (a
    shortcut opened with `start`), it is not: `start` ends once the shell has started it, so the
    program is then found among this user's processes by its name, and its exit status is not
    this script's to read."""

    def __init__(self, command, folder, environment, log_path, program_name=None):
        self.command = command
        self.folder = folder
        self.environment = environment
        self.log_path = log_path
        self.program_name = program_name
        self.process = None
        self.pid = None

    def start(self):
        self.log = open(self.log_path, "ab")
        self.process = subprocess.Popen(
            self.command,
            cwd=self.folder,
            env=self.environment,
            stdin=subprocess.DEVNULL,
            stdout=self.log,
            stderr=subprocess.STDOUT,
        )
        if self.program_name:
            self.pid = wait_for(f"{self.program_name} to run", self._find, 60)

    def _find(self):
        found = subprocess.run(
            ["pgrep", "-n", "-u", str(os.getuid()), "-f", rf"\\{self.program_name}$"],
            capture_output=True, text=True, check=False,
        ).stdout.split()
        return int(found[0]) if found else None

    def _pid_alive(self):
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                return f.read().split(") ")[-1][0] != "Z"
        except FileNotFoundError:
            return False

    def alive(self):
        if self.pid is not None:
            return self._pid_alive()
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, what, timeout):
        """The exit status, or None for a program started through the shell once it has ended."""
        if self.pid is not None:
            wait_for(f"{what}: the program to end", lambda: not self._pid_alive(), timeout)
            return None
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise CaseFailure(f"{what}: the program did not end within {timeout:g} s") from None

    def stop(self):
        if self.pid is not None and self._pid_alive():
            os.kill(self.pid, 9)
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        if self.process is not None:
            self.log.close()
        self.process = None
        self.pid = None


# The driver goes on past a window that closed under it: what it then awaits fails the case, and
# names what was awaited.
def focus(window_id):
    xdotool("windowactivate", "--sync", window_id, check=False)
    xdotool("windowfocus", "--sync", window_id, check=False)


def keys(*names):
    xdotool("key", "--clearmodifiers", "--delay", "60", *names, check=False)


def type_text(text):
    xdotool("type", "--delay", "40", text, timeout=60, check=False)


def still_screenshot(window_id, path, what, timeout=30.0):
    """Takes the window's picture once it is drawn and has stopped changing: not all of one
    shade, as a window not yet drawn is, and alike in two pictures in a row."""
    last = []

    def settled():
        screenshot(window_id, path)
        picture = grey_pixels(path)
        drawn = min(picture[2]) != max(picture[2])
        still = last == [picture]
        last[:] = [picture]
        return drawn and still

    wait_for(what, settled, timeout)


def image_size(path):
    result = subprocess.run(
        ["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True
    )
    width, height = result.stdout.split()
    return int(width), int(height)


def yellow_share(path):
    """The share of a picture's pixels that are yellow: in a message box, only the exclamation
    icon is (the focus frame of its button is blue)."""
    result = subprocess.run(
        ["convert", path, "-fx", "(r>0.6 && g>0.45 && b<0.35) ? 1 : 0", "-format", "%[fx:mean]",
         "info:"],
        capture_output=True, text=True, check=True,
    )
    return float(result.stdout)


def difference(first, second, width, height):
    """Root-mean-square difference of two pictures over their top left width x height pixels,
    from 0 (alike) to 1."""
    crop = f"{width}x{height}+0+0"
    result = subprocess.run(
        ["compare", "-metric", "RMSE", first + f"[{crop}]", second + f"[{crop}]", "null:"],
        capture_output=True, text=True, check=False,
    )
    # compare prints "absolute (normalised)" on standard error.
    return float(result.stderr.split("(")[1].split(")")[0])


def wine_path(path):
    """The Windows name of a Linux path under Wine's Z: drive."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")
