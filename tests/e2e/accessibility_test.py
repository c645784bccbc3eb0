"""End-to-end test: what a screen reader hears of the real Zintrova '95 while it works.

It listens on the accessibility bus as a screen reader does and drives the program with
keystrokes, under a window manager as on a desktop, then on a bare display, where the window's
activation comes in another order. Run it as run_under_xvfb.sh does:
    xvfb-run -a dbus-run-session -- /usr/bin/python3 accessibility_test.py --program <executable>
"""

import argparse
import contextlib
import os
import shutil
import sys
import tempfile
import time
from typing import NamedTuple

import pyatspi
from gi.repository import GLib

# The helper modules live beside this script in the source tree, which a test run must not touch.
sys.dont_write_bytecode = True
from program_texts import BUSY_CAPTION, CHECK_BUTTON, CHECK_PROMPT, GENERATE_PROMPT, TITLE  # noqa: E402
from desktop_session import PATIENCE, wait_for  # noqa: E402
from e2e_driver import (  # noqa: E402
    CaseFailure,
    Tally,
    selected,
    show_program_output,
    unwind_on_time_bound,
    window_manager,
    xdotool,
)
from zintrova_test import Zintrova, gp_prime, minimise, minimised  # noqa: E402

CHECK_BAR = "Check progress"
LIST_BAR = "Prime list progress"
# A list this long takes minutes; every case stops it long before.
LONG_BOUND = "10000000000"
# The bar's range, as the window sets it.
BAR_STEPS = 1000
# At most about twice a second, or at each tenth of the bar.
TOLD_PER_SECOND = 2


class Told(NamedTuple):
    """One event as a screen reader hears it."""

    type: str
    role: str
    name: str
    window: str  # the role of the top-level window it came from: "frame" for the main window
    detail: int


class Heard:
    """Everything the program tells a screen reader that the cases ask about, in the order told.

    Listening starts before the program does, so that nothing it says is missed. Events reach
    this process only when it runs GLib's loop: each look at them first lets in all that came.
    """

    TYPES = (
        "object:property-change:accessible-name",
        "object:property-change:accessible-value",
        "object:state-changed:showing",
        "focus:",
    )

    def __init__(self):
        self.events = []
        self._context = GLib.MainContext.default()
        pyatspi.Registry.registerEventListener(self._hear, *self.TYPES)

    def _hear(self, event):
        try:
            source = event.source
            # Read as the event is let in, before a later change can take the place of what it told.
            told = (source.getRoleName(), source.name or "", self._window_role(source))
        except GLib.Error:
            told = ("gone", "", None)
        self.events.append(Told(event.type, *told, event.detail1))

    @staticmethod
    def _window_role(source):
        """The role of the top-level window the object is in: 'frame' for the main window."""
        node = source
        while node.parent is not None and node.parent.getRoleName() != "application":
            node = node.parent
        return node.getRoleName()

    def listen(self):
        while self._context.iteration(False):
            pass

    def mark(self):
        """Where the events from now on begin."""
        self.listen()
        return len(self.events)

    def since(self, mark, type_prefix, role=None, window=None):
        self.listen()
        return [
            event
            for event in self.events[mark:]
            if event.type.startswith(type_prefix)
            and (role is None or event.role == role)
            and (window is None or event.window == window)
        ]


def listening(heard, probe):
    """A probe that lets the heard events in before each look."""

    def listened():
        heard.listen()
        return probe()

    return listened


class Screen:
    """The program as a screen-reader user meets it: the driver and what it is heard to say."""

    def __init__(self, program, root, heard):
        self.z = Zintrova(program, root)
        self.heard = heard

    def wait(self, what, probe, timeout=None):
        return wait_for(what, listening(self.heard, probe), timeout)

    def main_frame(self):
        """The main window, found by its menu bar whether it is showing or minimised."""
        for node in self.z.running.tree().children:
            if node.role == "frame" and node.find("menu bar") is not None:
                return node
        return None

    def bar(self):
        main = self.z.main_window()
        return main and main.find("progress bar")

    def start_work(self, access_key, prompt, text):
        """Answers the prompt and waits for the busy window with its bar and Cancel."""
        self.z.run_command(access_key, prompt, text)
        self.wait_busy()

    def wait_busy(self):
        self.heard.listen()
        self.z.wait_busy()
        self.heard.listen()

    def stop_with_escape(self):
        self.z.main_keys("Escape")
        self.wait_idle("the window to be idle after Esc")

    def wait_idle(self, what):
        self.wait(what, lambda: not self.z.idle_problems())

    def focused(self):
        """The names of the main window's focused controls, and whether the window is active."""
        main = self.main_frame()
        if main is None:
            raise CaseFailure("no main window")
        names = [node.describe() for node in main.descendants() if "focused" in node.states]
        return names, "active" in main.states


def prime_of(digits):
    """gp's prime of this many digits, asked once a run."""
    if digits not in PRIMES:
        PRIMES[digits] = gp_prime(digits)
    return PRIMES[digits]


PRIMES = {}


# The bar's name

BAR_ROWS = [
    ("a proof", "alt+c", CHECK_PROMPT, lambda: prime_of(800), CHECK_BAR),
    ("a list", "alt+g", GENERATE_PROMPT, lambda: LONG_BOUND, LIST_BAR),
]


def bar_name_case(access_key, prompt, text, expected):
    def case(s):
        s.start_work(access_key, prompt, text())
        name = s.bar().name
        s.stop_with_escape()
        if name != expected:
            raise CaseFailure(f"the progress bar is named {name!r}, not {expected!r}")

    return case


# The bar's value


def case_value_told_sparingly(s):
    """Through an 800-digit proof up to 30 % of the bar, then Esc: the value events counted
    against the time from the prompt's answer to the stop, which no event can fall outside."""
    mark = s.heard.mark()
    started = time.monotonic()
    s.start_work("alt+c", CHECK_PROMPT, prime_of(800))
    bar = s.bar()

    def far_enough():
        if s.z.popups():
            raise CaseFailure("the proof ended before its bar reached 30 %: use a longer prime")
        return bar.obj.queryValue().currentValue >= 0.3 * BAR_STEPS

    s.wait("the bar to reach 30 %", far_enough)
    stopped = time.monotonic()
    s.stop_with_escape()
    told = s.heard.since(mark, "object:property-change:accessible-value", role="progress bar")
    reached = bar.obj.queryValue().currentValue
    seconds = stopped - started
    # Twice a second, one more in the half second the count starts in, one between the stop and
    # the bar's hiding, and each tenth crossed, which is told at once.
    allowed = TOLD_PER_SECOND * seconds + int(reached * 10 // BAR_STEPS) + 2
    print(f"      {len(told)} value events in {seconds:.1f} s, up to {reached:.0f} of {BAR_STEPS}")
    if len(told) > allowed:
        raise CaseFailure(
            f"the bar told its value {len(told)} times in {seconds:.1f} s up to {reached:.0f} of"
            f" {BAR_STEPS}: {len(told) / seconds:.0f} a second, where {allowed:.0f} were allowed"
        )


# The caption


def case_caption_change_told(s):
    mark = s.heard.mark()
    s.start_work("alt+c", CHECK_PROMPT, prime_of(800))
    s.stop_with_escape()
    names = [
        event.name
        for event in s.heard.since(mark, "object:property-change:accessible-name", role="frame")
    ]
    if names != [BUSY_CAPTION, TITLE]:
        raise CaseFailure(
            f"the main window's name was told as {names!r}, not {[BUSY_CAPTION, TITLE]!r}"
        )


# Cancel


def case_cancel_appearance_told(s):
    """A screen reader hears a control that appears by its showing and by the focus it takes."""
    mark = s.heard.mark()
    s.start_work("alt+c", CHECK_PROMPT, prime_of(800))
    shown = s.heard.since(mark, "object:state-changed:showing", role="push button", window="frame")
    focused = s.heard.since(mark, "focus:", role="push button", window="frame")
    s.stop_with_escape()
    if not any(event.name == "Cancel" and event.detail == 1 for event in shown):
        raise CaseFailure(f"Cancel was not told as showing; told: {shown!r}")
    if not focused or focused[-1].name != "Cancel":
        raise CaseFailure(f"the focus was not told on Cancel; told: {focused!r}")


# A minimised window


def minimised_name_case(busy):
    def case(s):
        if busy:
            s.start_work("alt+c", CHECK_PROMPT, prime_of(800))
        expected = BUSY_CAPTION if busy else TITLE
        window_id = s.z.main_window_id
        try:
            minimise(window_id)
            s.wait("the main window to be minimised", lambda: minimised(window_id))
            # The window manager takes the focus away after it has marked the window minimised,
            # and the program learns of both in that order.
            main = s.wait(
                "the minimised main window to lose the focus",
                lambda: (frame := s.main_frame()) and "active" not in frame.states and frame,
            )
            name = main.name
        finally:
            xdotool("windowactivate", window_id)
            s.wait(
                "the main window to come back, active",
                lambda: not minimised(window_id)
                and (frame := s.main_frame()) is not None
                and "active" in frame.states,
            )
            if busy:
                s.stop_with_escape()
        if name != expected:
            raise CaseFailure(f"the minimised main window is named {name!r}, not {expected!r}")

    return case


# The focus after a stop


def early_escape(s):
    # Esc at once: before the bar shows if the machine is quick enough, after it if not. The
    # focus must come back either way.
    s.z.run_command("alt+c", CHECK_PROMPT, prime_of(800))
    s.stop_with_escape()


def cancel_button(s):
    s.start_work("alt+c", CHECK_PROMPT, prime_of(800))
    cancel = s.z.main_window().find("push button", "Cancel")
    # Cancel's slot runs no modal dialog, so an accessibility press is safe here.
    cancel.obj.queryAction().doAction(0)
    s.wait_idle("the window to be idle after Cancel")


def escape_during_a_list(s):
    s.start_work("alt+g", GENERATE_PROMPT, LONG_BOUND)
    s.stop_with_escape()


def verdict_and_ok(s):
    prime = prime_of(120)
    s.z.run_command("alt+c", CHECK_PROMPT, prime)
    s.z.expect_message(prime + " is prime!", "warning icon")
    s.wait_idle("the window to be idle after the verdict")
    s.wait(
        "the main window to be active again after the verdict",
        lambda: (main := s.main_frame()) is not None and "active" in main.states,
    )


FOCUS_ROWS = [
    ("Cancel", cancel_button),
    ("Esc during a list", escape_during_a_list),
    ("a verdict and its OK", verdict_and_ok),
]


def focus_case(stop):
    def case(s):
        mark = s.heard.mark()
        stop(s)
        # The focus comes back with the buttons, so it is there once the window is idle.
        names, active = s.focused()
        told = s.heard.since(mark, "focus:", window="frame")
        expected = f"push button {CHECK_BUTTON!r}"
        if not active or len(names) != 1 or not names[0].startswith(expected):
            raise CaseFailure(
                f"after the stop the main window is {'active' if active else 'inactive'} with"
                f" the focus on {names!r}, not on {CHECK_BUTTON!r}"
            )
        if not told or told[-1].name != CHECK_BUTTON:
            raise CaseFailure(f"the focus's return was not told; told: {told!r}")

    return case


DESKTOP_CASES = (
    [(f"the bar is named during {name}", bar_name_case(k, p, t, e)) for name, k, p, t, e in BAR_ROWS]
    + [
        ("the bar's value is told at most twice a second", case_value_told_sparingly),
        ("the busy caption and its end are told", case_caption_change_told),
        ("Cancel is told as it appears", case_cancel_appearance_told),
        ("a minimised window keeps its name", minimised_name_case(busy=False)),
        ("a minimised busy window keeps its caption", minimised_name_case(busy=True)),
    ]
    + [(f"the focus comes back after {name}", focus_case(stop)) for name, stop in FOCUS_ROWS]
)

# With no window manager nothing activates the main window when the prompt closes: Esc's own
# activation comes after the buttons have hidden, the order that once lost the focus.
BARE_CASES = [
    ("the focus comes back after an Esc as soon as the prompt closes", focus_case(early_escape))
]

GROUPS = [
    ("desktop with a window manager", DESKTOP_CASES, True),
    ("display with no window manager", BARE_CASES, False),
]


def run_group(name, cases, managed, args, heard, tally):
    cases = selected(cases, args.only)
    if not cases:
        return
    root = tempfile.mkdtemp(prefix="zintrova-a11y-")
    s = Screen(args.program, root, heard)
    display = window_manager(PATIENCE) if managed else contextlib.nullcontext()
    try:
        with display:
            try:
                tally.run(cases, s, before_each=s.z.ready_for_case, after_failure=s.z.recover)
            finally:
                s.z.stop()
    finally:
        if tally.failed:
            show_program_output(s.z.log_path, f"program output in group {name!r}")
        if args.keep:
            print(f"kept {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the zintrova95 executable")
    parser.add_argument(
        "--only", action="append", help="run only the cases whose name contains this text"
    )
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    if not os.access(args.program, os.X_OK):
        print(f"not an executable: {args.program}")
        print("0 passed, 1 failed")
        return 1
    unwind_on_time_bound()
    heard = Heard()
    tally = Tally()
    for name, cases, managed in GROUPS:
        run_group(name, cases, managed, args, heard, tally)
    return tally.report()


if __name__ == "__main__":
    sys.exit(main())
