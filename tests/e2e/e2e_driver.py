"""What every end-to-end driver shares: running named cases and tallying them, waiting on a
state with a limit, and the X tools that drive a program's windows from outside.

Each driver has its own patience (how long a wait may take, how often it looks, which errors of
a probe only mean "not yet"), so the waits live on a `Patience` that the driver sets up once.
"""

import contextlib
import os
import re
import signal
import subprocess
import sys
import time
import traceback
from dataclasses import dataclass


class CaseFailure(Exception):
    """A check of the running program did not hold."""


@dataclass(frozen=True)
class Patience:
    """How a driver waits on the program.

    `limit` is the usual bound of a wait: a wait ends as soon as its state is there, so the limit
    only has to outlast a loaded machine. Errors in `not_yet` raised by a probe count as "not yet"
    while waiting, errors in `unseen` as "nothing seen" while watching that something does not
    happen; `error_kind` names them in a failure.
    """

    limit: float
    poll: float
    not_yet: tuple = ()
    unseen: tuple = ()
    error_kind: str = "error"

    def wait_for(self, what, probe, timeout=None):
        """Polls `probe` until it gives a true value and returns that value; fails naming `what`
        once `timeout` seconds (the usual limit if None) pass."""
        timeout = self.limit if timeout is None else timeout
        deadline = time.monotonic() + timeout
        last_error = None
        while True:
            try:
                value = probe()
                if value:
                    return value
            except self.not_yet as error:
                last_error = error
            if time.monotonic() >= deadline:
                detail = ""
                if last_error is not None:
                    reason = str(last_error) or type(last_error).__name__
                    detail = f" (last {self.error_kind}: {reason})"
                raise CaseFailure(f"timed out after {timeout:g} s waiting for {what}{detail}")
            time.sleep(self.poll)

    def hold_for(self, what, probe, seconds):
        """Fails as soon as `probe` gives a true value during `seconds`: the check that something
        does not happen. Returns nothing."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                seen = probe()
            except self.unseen:
                seen = None
            if seen:
                raise CaseFailure(f"{what}: {seen}")
            time.sleep(self.poll)


# Running cases


def selected(cases, only):
    """The (name, case) pairs whose name contains one of the texts in `only`; all if it is empty."""
    return [(name, case) for name, case in cases if not only or any(part in name for part in only)]


class Tally:
    """Runs cases one after another, each on its own: a failure is told and the next case runs."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def run(self, cases, subject, before_each=None, after_failure=None):
        """Runs each case on `subject`. `before_each` may fail a case before it starts;
        `after_failure` brings the subject back after a failed one."""
        for name, case in cases:
            started = time.monotonic()
            try:
                if before_each:
                    before_each()
                case(subject)
                self.passed += 1
                print(f"PASS  {name}  ({time.monotonic() - started:.1f} s)", flush=True)
            except Exception as error:
                self.failed += 1
                reason = str(error) if isinstance(error, CaseFailure) else traceback.format_exc()
                print(f"FAIL  {name}: {reason}", flush=True)
                if after_failure:
                    after_failure()

    def report(self):
        """Prints the count and gives the exit status: a run that passed nothing passed nothing."""
        print(f"{self.passed} passed, {self.failed} failed")
        return 1 if self.failed or not self.passed else 0


def unwind_on_time_bound():
    """Stopped by the time bound, the driver unwinds, so that the program is ended and its
    folders removed."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped by the time bound"))


def show_program_output(log_path, heading="program output"):
    """Prints the end of what the program wrote, which often names why a case failed."""
    if not os.path.exists(log_path):
        return
    with open(log_path, errors="replace") as f:
        output = f.read().strip()
    if output:
        print(f"--- {heading} ---\n{output[-4000:]}")


def close_popups(popups, press_escape, patience, each=5.0, attempts=3):
    """Presses Esc while `popups()` lists any, waiting up to `each` seconds after each press for
    one to close. Gives whether none is left."""
    for _ in range(attempts):
        count = len(popups())
        if not count:
            return True
        press_escape()
        try:
            patience.wait_for("a popup to close after Esc", lambda: len(popups()) < count, each)
        except CaseFailure:
            pass
    return not popups()


# Driving the display


def xdotool(*args, timeout=10.0, check=True):
    """Runs xdotool and gives what it printed, stripped. With `check`, a failure fails the case;
    without, it gives what was printed, which for a search that found nothing is nothing."""
    try:
        result = subprocess.run(
            ["xdotool", *args], capture_output=True, text=True, timeout=timeout, check=False
        )
    except subprocess.TimeoutExpired:
        raise CaseFailure(f"xdotool {' '.join(args)} did not return within {timeout:g} s") from None
    if check and result.returncode != 0:
        raise CaseFailure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def x_property(name, window_id=None):
    """What xprop prints for a property of a window, or of the root window if none is given."""
    where = ["-id", window_id] if window_id else ["-root"]
    result = subprocess.run(["xprop", *where, name], capture_output=True, text=True, timeout=10)
    return result.stdout.strip()


@contextlib.contextmanager
def window_manager(patience, timeout=None):
    """Runs openbox on the display for the time of the block, from the moment it has taken
    charge of the display."""
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def running():
        if manager.poll() is not None:
            raise CaseFailure(f"openbox ended at start with status {manager.returncode}")
        return "window id" in x_property("_NET_SUPPORTING_WM_CHECK")

    try:
        patience.wait_for("openbox to manage the display", running, timeout)
        yield manager
    finally:
        manager.terminate()
        manager.wait(5)


def screenshot(window_id, path, timeout=20.0):
    subprocess.run(["import", "-window", window_id, path], check=True, timeout=timeout)


def grey_level(image, region, which):
    """The grey level (0-255) of the darkest ("minima") or lightest ("maxima") pixel in the
    region (width, height, x, y) of the image."""
    width, height, x, y = region
    result = subprocess.run(
        ["convert", image, "-crop", f"{width}x{height}+{x}+{y}", "-colorspace", "Gray",
         "-format", f"%[fx:{which}.r*255]", "info:"],
        capture_output=True,
        text=True,
        check=True,
    )
    return float(result.stdout)


def grey_pixels(image):
    """The picture in grey levels (0-255): its width, its height and one byte a pixel, row by
    row from the top."""
    data = subprocess.run(
        ["convert", image, "-colorspace", "Gray", "-depth", "8", "pgm:-"],
        capture_output=True,
        check=True,
        timeout=20,
    ).stdout
    header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", data)
    if not header:
        raise CaseFailure(f"convert gave no 8-bit grey picture of {image}")
    width, height = int(header[1]), int(header[2])
    pixels = data[header.end() :]
    if len(pixels) != width * height:
        raise CaseFailure(f"convert gave {len(pixels)} grey pixels of {image}, not {width * height}")
    return width, height, pixels
