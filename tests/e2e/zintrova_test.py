"""End-to-end test: drives the real Zintrova '95 program with keystrokes and reads its windows.

Run it under a virtual display and a private session bus (see run_under_xvfb.sh):
    xvfb-run -a dbus-run-session -- /usr/bin/python3 zintrova_test.py --program <executable>
"""

import argparse
import contextlib
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from urllib.parse import unquote, urlparse

from gi.repository import GLib

# The helper module lives beside this script in the source tree, which a test run must not touch.
sys.dont_write_bytecode = True
from program_texts import (  # noqa: E402
    BUSY_CAPTION,
    CHECK_BUTTON,
    CHECK_COMMA,
    CHECK_PROMPT,
    CREDITS_INDENT,
    DONE,
    EARLIER_LIST,
    GENERATE_BUTTON,
    GENERATE_COMMA,
    GENERATE_PROMPT,
    INVALID,
    LIST_BELOW_10,
    SLOW_PRIME,
    TITLE,
    VIEW_ITEM,
)
from desktop_session import (  # noqa: E402
    DEFAULT_WAIT,
    PATIENCE,
    RunningProgram,
    hold_for,
    read_tree,
    wait_for,
)
from e2e_driver import (  # noqa: E402
    CaseFailure,
    Tally,
    close_popups,
    grey_level,
    screenshot,
    selected,
    show_program_output,
    unwind_on_time_bound,
    window_manager,
    x_property,
    xdotool,
)

# The stopped checks and generations run with ZINTROVA_HOLD_WORK set: the program then holds a
# verdict or a complete list until the work is stopped, so Cancel, Esc or Exit always lands while
# the work is under way, however fast the machine is.
HELD_BOUND = "1000000"
HOLD_WORK = {"ZINTROVA_HOLD_WORK": "1"}

WARNING = "warning icon"
NO_ICON = "no icon"
CANCEL = object()  # stands for pressing Cancel (Esc) in the prompt instead of typing
# A longer field text is not laid out; the field shows its ends and length.
LONGEST_LAID_OUT = 100000
TYPING_LIMIT = 200  # longer entries go in through the accessibility bus: typing would take minutes
MESSAGE_WAIT = 20.0
QUIET_SECONDS = 0.7  # how long "nothing appears" is watched; messages appear within milliseconds
OPENER_WORDS = "xdg-open: x-terminal-emulator: not found"
ELLIPSIS = "\u2026"


@dataclass(frozen=True)
class Containing:
    """A message whose final wording is open: only a part of it is fixed."""

    part: str

    def matches(self, text):
        return self.part.lower() in text.lower()

    def __str__(self):
        return f"a text containing {self.part!r}"


def message_matches(expected, text):
    return expected.matches(text) if isinstance(expected, Containing) else expected == text


def describe_message(expected):
    return str(expected) if isinstance(expected, Containing) else repr(expected)


def label_texts(window):
    return [label.name for label in window.find_all("label") if label.name]


def describe_popup(window):
    return f"{window.role} {window.name!r} saying {label_texts(window)!r}"


def folder_change(before, after):
    def describe(state):
        contents, files = state
        if contents is None:
            return f"no primes.txt among {files}"
        start = contents[:40] + (b"..." if len(contents) > 40 else b"")
        return f"primes.txt of {len(contents)} bytes {start!r} among {files}"

    return f"the folder went from {describe(before)} to {describe(after)}"


def short(text):
    return repr(text) if len(text) <= 30 else f"{text[:12]!r}...({len(text)} characters)"


class Zintrova:
    """The program under test in its own working folder, as a user at the keyboard meets it."""

    def __init__(self, program, root, earlier_list=None, opener_fails=False, extra_env=None):
        self.program = program
        self.opener_fails = opener_fails
        self.workdir = os.path.join(root, "work")
        self.opened_record = os.path.join(root, "opened.txt")
        self.log_path = os.path.join(root, "program.log")
        os.makedirs(self.workdir)
        if earlier_list is not None:
            with open(self.list_path, "wb") as f:
                f.write(earlier_list)
        self.env = self._environment(os.path.join(root, "bin"))
        self.env.update(extra_env or {})
        self.running = None
        self.main_window_id = None
        self.start_failure = None

    @property
    def list_path(self):
        return os.path.join(self.workdir, "primes.txt")

    def _environment(self, bin_dir):
        # The desktop opener is replaced by one that only records what it was asked to open.
        os.makedirs(bin_dir)
        opener = os.path.join(bin_dir, "xdg-open")
        record = shlex.quote(self.opened_record)
        with open(opener, "w") as f:
            f.write("#!/bin/sh\n")
            f.write(f"printf '%s\\n' \"$@\" > {record}.part && mv {record}.part {record}\n")
            if self.opener_fails:
                # As the real xdg-open fails on a desktop with no editor for text.
                f.write(f"echo {shlex.quote(OPENER_WORDS)} >&2\nexit 3\n")
        os.chmod(opener, 0o755)
        env = dict(os.environ)
        env.update(
            PATH=bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
            QT_QPA_PLATFORM="xcb",
            LC_ALL="C.UTF-8",
        )
        return env

    def start(self):
        self.running = RunningProgram([self.program], self.workdir, self.env, self.log_path)
        wait_for("a main window with a menu bar", self.main_window)
        self.main_window_id = self.running.window_id(f"^{TITLE}$")
        self.focus_main()

    def stop(self):
        if self.running:
            self.running.stop()
            self.running = None

    def restart(self):
        self.stop()
        self.start()

    def focus_main(self):
        self.running.focus(self.main_window_id)

    def main_keys(self, *keys):
        """Keys meant for the main window. With no window manager, the X focus does not return
        to the main window when a dialog closes, so it is given back here, as a manager would."""
        self.focus_main()
        self.running.keys(*keys)

    # Reading

    def main_window(self, tree=None):
        """The main window is the one with the menu bar; its caption changes while busy."""
        tree = tree or self.running.tree()
        for node in tree.children:
            if node.showing and node.find("menu bar") is not None:
                return node
        return None

    def popups(self, tree=None):
        """Dialogs and message boxes on screen."""
        tree = tree or self.running.tree()
        return [n for n in tree.children if n.showing and n.role in ("dialog", "alert")]

    def credits_windows(self, tree=None):
        tree = tree or self.running.tree()
        # Matched by caption alone: its role depends on the widget class that makes it.
        return [n for n in tree.children if n.showing and n.name.startswith(CREDITS_INDENT)]

    def button_showing(self, main, caption):
        button = main.find("push button", caption)
        return button is not None and button.showing

    def view_enabled(self):
        item = self.running.tree().find("menu item", VIEW_ITEM)
        if item is None:
            raise CaseFailure(f"no menu item {VIEW_ITEM!r}")
        return item.enabled

    def main_window_problems(self, tree):
        """How the main window differs from its idle look: caption and both command buttons."""
        main = self.main_window(tree)
        if main is None:
            return ["no main window"]
        problems = [] if main.name == TITLE else [f"caption is {main.name!r}"]
        for caption in (GENERATE_BUTTON, CHECK_BUTTON):
            if not self.button_showing(main, caption):
                problems.append(f"{caption!r} is not showing")
        return problems

    def idle_problems(self, tree=None):
        tree = tree or self.running.tree()
        popups = [f"{describe_popup(p)} is open" for p in self.popups(tree)]
        return self.main_window_problems(tree) + popups

    def appearance(self):
        """What a command that does nothing must leave unchanged."""
        tree = self.running.tree()
        return (tuple(self.idle_problems(tree)), self.view_enabled())

    def list_state(self):
        """The list's bytes and the folder's contents, so that stray partial files show too."""
        contents = None
        if os.path.exists(self.list_path):
            with open(self.list_path, "rb") as f:
                contents = f.read()
        return contents, sorted(os.listdir(self.workdir))

    # Acting

    def wait_idle(self, what, timeout=DEFAULT_WAIT):
        wait_for(what, lambda: not self.idle_problems(), timeout)

    def open_prompt(self, access_key, prompt):
        self.main_keys(access_key)

        def focused_prompt():
            for dialog in self.popups():
                field = dialog.find("text")
                if dialog.role == "dialog" and field is not None and "focused" in field.states:
                    return dialog
            return None

        dialog = wait_for(f"a prompt with a focused text field after {access_key}", focused_prompt)
        if dialog.name != TITLE:
            raise CaseFailure(f"the prompt is titled {dialog.name!r}, not {TITLE!r}")
        labels = label_texts(dialog)
        if labels != [prompt]:
            raise CaseFailure(f"the prompt says {labels!r}, expected {prompt!r}")
        return dialog

    def answer_prompt(self, dialog, text):
        if text is CANCEL:
            self.running.keys("Escape")
        else:
            field = dialog.find("text")
            if len(text) > TYPING_LIMIT:
                field.obj.queryEditableText().setTextContents(text)
            else:
                self.running.type(text)
            wait_for(f"the field to hold {short(text)}", lambda: field.text() == text)
            self.running.keys("Return")
        wait_for(
            "the prompt to close",
            lambda: not any(p.role == "dialog" for p in self.popups()),
        )

    def run_command(self, access_key, prompt, text):
        self.answer_prompt(self.open_prompt(access_key, prompt), text)

    def paste_command(self, access_key, prompt, text):
        """Answers the prompt by pasting the text from the clipboard, as texts that keys cannot
        carry (a carriage return, a megabyte) reach the program."""
        dialog = self.open_prompt(access_key, prompt)
        field = dialog.find("text")
        shortened = len(text) > LONGEST_LAID_OUT
        # Too long to lay out: the field shows the text's ends and length, and reads as it shows.
        shortened_form = f"{text[:10]}{ELLIPSIS}{text[-10:]} ({len(text):,} characters)"

        def pasted():
            if shortened:
                return field.text() == shortened_form
            return field.obj.queryText().characterCount == len(text)

        data = text.encode()
        clip = subprocess.Popen(
            ["xclip", "-selection", "clipboard", "-quiet"],
            stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        try:
            clip.stdin.write(data)
            clip.stdin.close()

            def offered():
                probe = subprocess.run(
                    ["xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"],
                    capture_output=True,
                    timeout=5,
                )
                return probe.returncode == 0 and b"UTF8_STRING" in probe.stdout

            wait_for("the clipboard to hold the text", offered)
            self.running.keys("ctrl+v")
            wait_for(f"the field to hold the pasted {short(text)}", pasted, MESSAGE_WAIT)
        finally:
            clip.kill()
            clip.wait(5)
        if shortened:
            shown = [
                node.name
                for node in read_tree(field.obj).find_all("label")
                if node.showing and node.name
            ]
            if shown != [shortened_form]:
                raise CaseFailure(f"the field shows {shown!r}, not {shortened_form!r}")
            # A field that echoes nothing is what Qt would take for a password.
            role = field.obj.getRoleName()
            if role != "text":
                raise CaseFailure(f"the field holding the text reads as {role!r}, not 'text'")
        elif field.obj.queryText().getText(0, 40) != text[:40]:
            raise CaseFailure(f"the field begins {field.text()[:40]!r}, not {text[:40]!r}")
        self.running.keys("Return")
        wait_for(
            "the prompt to close",
            lambda: not any(p.role == "dialog" for p in self.popups()),
            MESSAGE_WAIT,
        )

    def expect_message(self, expected, icon, while_up=None, timeout=MESSAGE_WAIT):
        """Waits for a message box, checks its title, text and icon, then dismisses it.

        `while_up` looks at the whole tree while the message is shown and returns problems.
        """

        def alert_and_tree():
            tree = self.running.tree()
            alerts = [p for p in self.popups(tree) if p.role == "alert"]
            return (alerts[0], tree) if alerts else None

        alert, tree = wait_for(f"a message ({describe_message(expected)})", alert_and_tree, timeout)
        texts = label_texts(alert)
        shown_icon = WARNING if alert.find("image") is not None else NO_ICON
        problems = []
        if alert.name != TITLE:
            problems.append(f"the message is titled {alert.name!r}")
        if len(texts) != 1 or not message_matches(expected, texts[0]):
            problems.append(f"the message says {texts!r}, expected {describe_message(expected)}")
        if shown_icon != icon:
            problems.append(f"the message shows {shown_icon}, expected {icon}")
        if while_up:
            problems += while_up(tree)
        self.running.keys("Return")
        wait_for("the message to close", lambda: not self.popups())
        if problems:
            raise CaseFailure("; ".join(problems))

    def expect_no_message(self):
        hold_for(
            "a message appeared where none belongs",
            lambda: [describe_popup(p) for p in self.popups()],
            QUIET_SECONDS,
        )

    def choose_menu_item(self, access_key):
        self.main_keys("alt+f")
        wait_for(
            "the File menu to open",
            lambda: (item := self.running.tree().find("menu item", "Exit")) and item.showing,
        )
        self.running.keys(access_key)

    def wait_busy(self):
        """Waits for the busy state with its Cancel button; fails at once if a message comes
        instead (the work ended or was refused before it could be watched)."""

        def busy():
            tree = self.running.tree()
            alerts = [p for p in self.popups(tree) if p.role == "alert"]
            if alerts:
                raise CaseFailure(f"{describe_popup(alerts[0])} came instead of the busy state")
            main = self.main_window(tree)
            progress = main and main.find("progress bar")
            return (
                main is not None
                and main.name == BUSY_CAPTION
                and progress is not None
                and progress.showing
                and self.button_showing(main, "Cancel")
                and not self.button_showing(main, GENERATE_BUTTON)
                and not self.button_showing(main, CHECK_BUTTON)
            )

        wait_for(
            f"caption {BUSY_CAPTION!r}, a progress bar and a Cancel button, no command buttons",
            busy,
        )

    def ready_for_case(self):
        """Starts the program anew if the last case ended it; a program that will not start
        fails every case left in the group at once."""
        if self.start_failure:
            raise CaseFailure("not run: the program did not start")
        if self.running is None or not self.running.alive():
            try:
                self.restart()
            except CaseFailure as error:
                self.start_failure = f"the program did not start: {error}"
                raise CaseFailure(self.start_failure) from None
        else:
            self.focus_main()

    def recover(self):
        """Brings the program back to idle after a failed case, so that the next case stands on
        its own: closes stray dialogs, or ends the program so that the next case starts afresh."""
        if self.start_failure or self.running is None or not self.running.alive():
            return
        try:
            close_popups(self.popups, lambda: self.running.keys("Escape"), PATIENCE)
            if not self.idle_problems():
                return
        except (CaseFailure, GLib.Error):
            pass
        self.stop()


# The check command: typed text, then the message it gets (None: no message at all).
CHECK_ROWS = [
    ("prime", "17", "17 is prime!", WARNING),
    ("leading blank kept", " 17", " 17 is prime!", WARNING),
    ("not prime", "91", "91 is NOT prime.", NO_ICON),
    ("negative", "-7", "-7 is NOT prime.", NO_ICON),
    ("comma", "1,009", CHECK_COMMA, NO_ICON),
    ("digits then letters", "12abc", INVALID, WARNING),
    ("one blank", " ", INVALID, WARNING),
    ("empty", "", None, None),
    ("cancel", CANCEL, None, None),
    ("big prime", "2305843009213693951", "2305843009213693951 is prime!", WARNING),
    ("beyond double precision", "9007199254740993", "9007199254740993 is NOT prime.", NO_ICON),
    ("fraction", "7.5", "7.5 is NOT prime.", NO_ICON),
    # Past the cap of at least 20,000 digits. Ends in 7: a number ending in zeros is a multiple of
    # ten, judged at any length.
    ("too long", "1" + "0" * 29999 + "7", Containing("too long"), WARNING),
]

# Generate prompts that must not touch the list: typed text, then the message it gets.
REFUSED_BOUND_ROWS = [
    ("cancel", CANCEL, None, None),
    ("empty", "", None, None),
    ("comma", "1,000", GENERATE_COMMA, WARNING),
    ("bound 2", "2", INVALID, WARNING),
    ("letters", "abc", INVALID, WARNING),
]


def check_case(typed, expected, icon):
    def case(z):
        before = z.appearance()
        z.run_command("alt+c", CHECK_PROMPT, typed)
        if expected is None:
            z.expect_no_message()
        else:
            # The window is back to idle before the verdict shows.
            z.expect_message(
                expected,
                icon,
                while_up=lambda tree: [
                    f"{problem} while the verdict is up" for problem in z.main_window_problems(tree)
                ],
            )
        z.wait_idle("the window to be idle after the command")
        if expected is None and z.appearance() != before:
            raise CaseFailure(f"the window changed: {before} became {z.appearance()}")

    return case


def refused_bound_case(typed, expected, icon):
    def case(z):
        list_before, view_before = z.list_state(), z.view_enabled()
        z.run_command("alt+g", GENERATE_PROMPT, typed)
        if expected is None:
            z.expect_no_message()
        else:
            z.expect_message(expected, icon)
        z.wait_idle("the window to be idle after the refusal")
        if z.list_state() != list_before:
            raise CaseFailure(folder_change(list_before, z.list_state()))
        if z.view_enabled() != view_before:
            raise CaseFailure(f"View went from enabled={view_before} to {z.view_enabled()}")

    return case


def case_view_disabled_at_start(z):
    if z.view_enabled():
        raise CaseFailure(f"{VIEW_ITEM!r} is enabled before any list was made")


def case_generate_bound_10(z):
    def buttons_hidden(tree):
        main = z.main_window(tree)
        shown = [c for c in (GENERATE_BUTTON, CHECK_BUTTON) if z.button_showing(main, c)]
        problems = [f"{c!r} shows while the done message is up" for c in shown]
        if main.name != TITLE:
            problems.append(f"caption is {main.name!r} while the done message is up")
        return problems

    z.run_command("alt+g", GENERATE_PROMPT, "10")
    z.expect_message(DONE, NO_ICON, while_up=buttons_hidden)
    z.wait_idle("the buttons to return after the done message")
    wait_for(f"{VIEW_ITEM!r} to become enabled", z.view_enabled)
    contents, _ = z.list_state()
    if contents != LIST_BELOW_10:
        raise CaseFailure(f"primes.txt holds {contents!r}, expected {LIST_BELOW_10!r}")


def case_view_opens_list(z):
    if os.path.exists(z.opened_record):
        os.remove(z.opened_record)
    z.choose_menu_item("v")
    wait_for("the stand-in opener to be started", lambda: os.path.exists(z.opened_record))
    with open(z.opened_record) as f:
        arguments = f.read().splitlines()
    if len(arguments) != 1:
        raise CaseFailure(f"the opener got {arguments!r}, expected one argument")
    # Qt hands the opener a file URL; a plain absolute path would do as well.
    given = arguments[0]
    path = unquote(urlparse(given).path) if given.startswith("file://") else given
    if not os.path.isabs(path) or os.path.realpath(path) != os.path.realpath(z.list_path):
        raise CaseFailure(f"the opener got {given!r}, expected the absolute path {z.list_path!r}")
    z.wait_idle("the window to stay idle after View")


def case_escape_stops_generation(z):
    list_before, view_before = z.list_state(), z.view_enabled()
    z.run_command("alt+g", GENERATE_PROMPT, HELD_BOUND)
    z.wait_busy()
    z.main_keys("Escape")

    def settled():
        tree = z.running.tree()
        return z.popups(tree) or not z.main_window_problems(tree)

    # A generation that Esc did not stop stays busy past this wait or ends in its done message:
    # either fails the case.
    wait_for("the window to leave the busy state after Esc", settled)
    if z.popups():
        raise CaseFailure(
            f"a message came after Esc: {[describe_popup(p) for p in z.popups()]}"
            f" (if it says the list is done, the program did not hold it: {HOLD_WORK})"
        )
    z.expect_no_message()
    if z.list_state() != list_before:
        raise CaseFailure(folder_change(list_before, z.list_state()))
    if z.view_enabled() != view_before:
        raise CaseFailure(f"View went from enabled={view_before} to {z.view_enabled()}")


def case_exit_stops_generation(z):
    list_before = z.list_state()
    z.run_command("alt+g", GENERATE_PROMPT, HELD_BOUND)
    z.wait_busy()
    z.choose_menu_item("e")
    # A generation that Exit did not stop stays past this wait or replaces the list: either fails
    # the case.
    status = z.running.wait_exit("Exit during a generation")
    if status != 0:
        raise CaseFailure(f"the program ended with status {status}, expected 0")
    if z.list_state() != list_before:
        raise CaseFailure(folder_change(list_before, z.list_state()))


def case_credits_open(z):
    z.choose_menu_item("a")
    credits = wait_for("the credits window", z.credits_windows)[0]
    notice = credits.name[len(CREDITS_INDENT) :]
    if not notice.strip() or notice[0] == " ":
        raise CaseFailure(f"the credits caption {credits.name!r} has no notice after nine spaces")
    labels = {label.name for label in credits.find_all("label")}
    missing = [text for text in (TITLE, "Version 1.0 ") if text not in labels]
    if missing or credits.find("push button", "OK") is None:
        lacking = missing or "its OK button"
        raise CaseFailure(f"the credits window lacks {lacking}; its labels are {labels}")


def open_credits(z):
    """Opens the credits window unless an earlier case left it open."""
    if not z.credits_windows():
        z.choose_menu_item("a")
        wait_for("the credits window", z.credits_windows)


def case_about_again_keeps_one(z):
    open_credits(z)
    z.choose_menu_item("a")
    # About has been taken once the menu has closed on it; only then could a second window come.
    wait_for(
        "the File menu to close on About",
        lambda: not ((item := z.running.tree().find("menu item", "Exit")) and item.showing),
    )
    hold_for(
        "About opened a second credits window",
        lambda: [w.describe() for w in z.credits_windows()][1:],
        QUIET_SECONDS,
    )


def case_credits_ok(z):
    open_credits(z)
    view_before = z.view_enabled()
    z.running.focus(z.running.window_id(f"^{CREDITS_INDENT}"))
    z.running.keys("space")
    wait_for("the credits window to close after OK", lambda: not z.credits_windows())
    wait_for(
        "the main window to come forward (active)",
        lambda: (main := z.main_window()) is not None and "active" in main.states,
    )
    z.wait_idle("the main window to be idle after the credits")
    if z.view_enabled() != view_before:
        raise CaseFailure("closing the credits changed View")


# Texts that reach the program through the clipboard: (name, access key, prompt, text, message,
# icon).
PASTE_ROWS = [
    # A line copied out of primes.txt from the end of the line before.
    ("check a carriage return", "alt+c", CHECK_PROMPT, "\r\n 13 ", "\r\n 13  is prime!", WARNING),
    (
        "check a megabyte of digits",
        "alt+c",
        CHECK_PROMPT,
        "1234567890" * 100000,
        f"1234567890{ELLIPSIS}1234567890 (1,000,000 characters) is NOT prime.",
        NO_ICON,
    ),
    ("check a megabyte of letters", "alt+c", CHECK_PROMPT, "abcdefghij" * 100000, INVALID, WARNING),
    ("generate a megabyte of blanks", "alt+g", GENERATE_PROMPT, " " * 1000000, INVALID, WARNING),
    (
        "check ten megabytes of digits",
        "alt+c",
        CHECK_PROMPT,
        "1234567890" * 1000000,
        f"1234567890{ELLIPSIS}1234567890 (10,000,000 characters) is NOT prime.",
        NO_ICON,
    ),
    (
        "generate ten megabytes of letters",
        "alt+g",
        GENERATE_PROMPT,
        "abcdefghij" * 1000000,
        INVALID,
        WARNING,
    ),
]


def paste_case(key, prompt, text, expected, icon):
    def case(z):
        list_before = z.list_state()
        z.paste_command(key, prompt, text)
        z.expect_message(expected, icon)
        z.wait_idle("the window to be idle after the pasted text")
        if z.list_state() != list_before:
            raise CaseFailure(folder_change(list_before, z.list_state()))

    return case


def start_slow_check(z):
    z.paste_command("alt+c", CHECK_PROMPT, SLOW_PRIME)
    z.wait_busy()
    wait_for(
        "the progress bar to move",
        lambda: (bar := z.main_window().find("progress bar")) is not None
        and bar.obj.queryValue().currentValue > 0,
    )


def case_cancel_stops_a_check(z):
    start_slow_check(z)
    cancel = z.main_window().find("push button", "Cancel")
    # Cancel's slot runs no modal dialog, so an accessibility press is safe here.
    cancel.obj.queryAction().doAction(0)
    # A check that Cancel did not stop ends in its verdict, which is never idle.
    wait_for("the window to leave the busy state after Cancel", lambda: not z.idle_problems())
    z.expect_no_message()


def case_check_after_a_cancel_answers(z):
    start_slow_check(z)
    z.main_keys("Escape")
    wait_for("the window to leave the busy state after Esc", lambda: not z.idle_problems())
    z.run_command("alt+c", CHECK_PROMPT, "1")
    z.expect_message("1 is NOT prime.", NO_ICON)
    z.wait_idle("the window to be idle after the verdict")


def case_exit_stops_a_check(z):
    start_slow_check(z)
    z.choose_menu_item("e")
    status = z.running.wait_exit("Exit during a check")
    if status != 0:
        raise CaseFailure(f"the program ended with status {status}, expected 0")


def gp_prime(digits):
    """A random prime of this many digits, from gp, so that its proof takes a while."""
    found = subprocess.run(
        ["gp", "-q", "-f"],
        input=f"setrand(1995); print(randomprime([10^{digits - 1}, 10^{digits}]))\nquit\n",
        capture_output=True, text=True, check=True,
    ).stdout.strip()
    if len(found) != digits:
        raise CaseFailure(f"gp gave {found!r} for a {digits}-digit prime")
    return found


def provers_of(pid):
    """The program's prover processes: the children of pid named zintrova95-prover."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1 : stat.rindex(")")]
        parent = int(stat[stat.rindex(")") + 2 :].split()[1])
        if parent == pid and name.startswith("zintrova95-prov"):
            found.append(int(entry))
    return found


def process_state(pid):
    """The process's state letter and the clock ticks of processor time it has used; None once
    it is no longer there."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return fields[0], int(fields[11]) + int(fields[12])


def start_proof(z):
    """Starts the check of an 800-digit prime and pauses its prover at work with SIGSTOP, so that
    the proof cannot end before the case stops it, however fast the machine; returns its pid.
    A tick of processor time puts the prover past its first steps, which tie it to the program."""
    z.paste_command("alt+c", CHECK_PROMPT, gp_prime(800))
    z.wait_busy()

    def at_work():
        for pid in provers_of(z.running.process.pid):
            state = process_state(pid)
            if state and state[0] not in ("Z", "X") and state[1] > 0:
                return pid
        return None

    prover = wait_for("the prover to be at work", at_work)
    os.kill(prover, signal.SIGSTOP)
    wait_for(f"the prover {prover} to pause", lambda: (process_state(prover) or "?")[0] == "T")
    return prover


def gone(pid):
    """Whether the process has ended: no longer there, or dead and waiting to be reaped."""
    state = process_state(pid)
    return state is None or state[0] in ("Z", "X")


def case_proof_is_told_prime(z):
    prime = gp_prime(120)
    z.paste_command("alt+c", CHECK_PROMPT, prime)
    z.expect_message(prime + " is prime!", WARNING)
    z.wait_idle("the window to be idle after the verdict")
    if provers_of(z.running.process.pid):
        raise CaseFailure("a prover is left after the verdict")


def case_escape_stops_a_proof(z):
    prover = start_proof(z)
    z.main_keys("Escape")
    wait_for("the window to leave the busy state after Esc", lambda: not z.idle_problems())
    z.expect_no_message()
    wait_for(f"the stopped prover {prover} to be gone", lambda: gone(prover))
    z.run_command("alt+c", CHECK_PROMPT, "91")
    z.expect_message("91 is NOT prime.", NO_ICON)
    z.wait_idle("the window to be idle after the verdict")


def case_killed_program_leaves_no_prover(z):
    prover = start_proof(z)
    z.running.process.kill()
    z.running.process.wait()
    wait_for(f"the prover {prover} to go with the killed program", lambda: gone(prover))


# The desktop group runs under a window manager with a dark theme.
WM_HIDDEN = "_NET_WM_STATE_HIDDEN"
MAIN_OUTER = (429, 237)  # 6435 x 3555 twips
CREDITS_OUTER = (281, 288)  # 4215 x 4320 twips


def minimise(window_id):
    xdotool("windowminimize", "--sync", window_id)


def minimised(window_id):
    return WM_HIDDEN in x_property("_NET_WM_STATE", window_id)


def outer_size(window_id):
    """The client size plus the frame the window manager reports; None until it reports one."""
    extents = x_property("_NET_FRAME_EXTENTS", window_id)
    if "=" not in extents:
        return None
    left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
    shell = xdotool("getwindowgeometry", "--shell", window_id, check=False)
    values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
    return int(values["WIDTH"]) + left + right, int(values["HEIGHT"]) + top + bottom


def expect_outer_size(window_id, designed, what):
    def close_enough():
        size = outer_size(window_id)
        return size and all(abs(a - b) <= 2 for a, b in zip(size, designed))

    try:
        wait_for(f"the {what} to measure {designed} outside", close_enough)
    except CaseFailure:
        raise CaseFailure(f"the {what} measures {outer_size(window_id)} outside, not {designed}")


def credits_window_id(z):
    return z.running.window_id(f"^{CREDITS_INDENT}")


def case_outer_sizes(z):
    expect_outer_size(z.main_window_id, MAIN_OUTER, "main window")
    open_credits(z)
    expect_outer_size(credits_window_id(z), CREDITS_OUTER, "credits window")


def case_no_maximise(z):
    # Openbox draws a maximise button on every window and only disables it; other window managers
    # leave it out when the window's Motif hints deny it, so both are checked.
    actions = x_property("_NET_WM_ALLOWED_ACTIONS", z.main_window_id)
    if "_NET_WM_ACTION_CLOSE" not in actions or "MAXIMIZE" in actions:
        raise CaseFailure(f"the window manager offers {actions}")
    hints = x_property("_MOTIF_WM_HINTS", z.main_window_id)
    if "=" not in hints:
        raise CaseFailure("the main window sets no Motif hints, so its title bar keeps maximise")
    flags, functions, decorations = (int(v, 16) for v in hints.split("=")[1].split(",")[:3])
    # Flags 1 and 2: the functions and decorations fields count. Bit 1 of either means "all";
    # maximise is function 0x10 and decoration 0x40.
    if not flags & 1 or functions & 0x11:
        raise CaseFailure(f"the Motif hints allow maximising: {hints}")
    if not flags & 2 or decorations & 0x41:
        raise CaseFailure(f"the Motif hints ask for a maximise button: {hints}")


def case_windows_come_back(z):
    open_credits(z)
    credits_id = credits_window_id(z)
    minimise(credits_id)
    z.choose_menu_item("a")
    wait_for(
        "About to bring the minimised credits window back",
        lambda: not minimised(credits_id) and z.credits_windows(),
    )
    minimise(z.main_window_id)
    wait_for("the main window to be minimised", lambda: minimised(z.main_window_id))
    ok = wait_for("the credits OK button", lambda: z.credits_windows()[0].find("push button", "OK"))
    ok.obj.queryAction().doAction(0)
    wait_for(
        "OK to bring the minimised main window back, active",
        lambda: not minimised(z.main_window_id)
        and (main := z.main_window()) is not None
        and "active" in main.states,
    )
    wait_for("the credits window to close", lambda: not z.credits_windows())


def case_menu_readable_under_dark_theme(z):
    shots = tempfile.mkdtemp(prefix="zintrova-shots-")
    try:
        main_shot = os.path.join(shots, "main.png")
        # The "File" title sits at the left end of the menu bar, atop the grey client area.
        menu_title = (40, 18, 2, 2)

        def painted():
            screenshot(z.main_window_id, main_shot, timeout=10)
            return grey_level(main_shot, menu_title, "maxima") >= 200

        try:
            # A window just brought back may not have drawn itself yet.
            wait_for("the main window to show its grey background", painted)
        except CaseFailure:
            pass
        background = grey_level(main_shot, menu_title, "maxima")
        text = grey_level(main_shot, menu_title, "minima")
        if background < 200 or background - text < 128:
            raise CaseFailure(
                f"the menu title is {text:.0f} on {background:.0f} (grey levels): unreadable"
            )
        # The credits window follows the theme: dark, which shows that the theme is in force.
        open_credits(z)
        credits_shot = os.path.join(shots, "credits.png")
        credits_corner = (20, 20, 2, 2)

        def dark():
            screenshot(credits_window_id(z), credits_shot, timeout=10)
            return grey_level(credits_shot, credits_corner, "maxima") <= 128

        try:
            # A window just opened may not have drawn itself yet.
            wait_for("the credits window to show its dark background", dark)
        except CaseFailure:
            pass
        if grey_level(credits_shot, credits_corner, "maxima") > 128:
            raise CaseFailure("the credits window is not dark: the dark theme is not in force")
    finally:
        shutil.rmtree(shots, ignore_errors=True)


def title_width():
    """The title text's width in pixels in the window manager's title face (sans bold 8 pt)."""
    result = subprocess.run(
        ["convert", "-font", "DejaVu-Sans-Bold", "-pointsize", "10.67", f"label:{TITLE}",
         "-format", "%w", "info:"],
        capture_output=True,
        text=True,
        check=True,
    )
    return int(result.stdout)


def case_message_fits_its_title(z):
    z.run_command("alt+c", CHECK_PROMPT, "17")
    boxes = wait_for(
        "the message's own X window",
        lambda: [w for w in z.running.window_ids(f"^{TITLE}$") if w != z.main_window_id],
    )
    # The window manager frames the message a moment after it is on screen.
    width = wait_for("the message's frame", lambda: outer_size(boxes[0]))
    # Beside the title, the window menu, minimise, maximise and close buttons and some margin.
    needed = title_width() + 4 * 24 + 16
    z.expect_message("17 is prime!", WARNING)
    if width is None or width[0] < needed:
        raise CaseFailure(f"the message is {width} outside; its title needs {needed} px across")


def case_failing_opener_is_told(z):
    z.run_command("alt+g", GENERATE_PROMPT, "10")
    z.expect_message(DONE, NO_ICON)
    wait_for(f"{VIEW_ITEM!r} to become enabled", z.view_enabled)
    z.choose_menu_item("v")
    z.expect_message(Containing(OPENER_WORDS), WARNING)
    z.wait_idle("the window to be idle after the opener failed")


def case_exit(z):
    z.choose_menu_item("e")
    status = z.running.wait_exit("Alt+F then E")
    if status != 0:
        raise CaseFailure(f"the program ended with status {status}, expected 0")


@dataclass
class Group:
    """Cases that share one start of the program, in one fresh working folder."""

    name: str
    cases: list
    earlier_list: bytes = None
    window_manager: bool = False
    opener_fails: bool = False
    env: dict = None


def label(typed):
    return "Cancel" if typed is CANCEL else short(typed)


GROUPS = [
    Group(
        "check",
        [(f"check {name} {label(t)}", check_case(t, m, i)) for name, t, m, i in CHECK_ROWS],
    ),
    Group(
        "generate",
        [("View disabled at start", case_view_disabled_at_start)]
        + [
            (f"generate {name} {label(t)} keeps an earlier list", refused_bound_case(t, m, i))
            for name, t, m, i in REFUSED_BOUND_ROWS
        ]
        + [("generate bound 10 writes the exact list", case_generate_bound_10)]
        + [
            (f"generate {name} {label(t)} keeps the new list", refused_bound_case(t, m, i))
            for name, t, m, i in REFUSED_BOUND_ROWS
            if name in ("cancel", "bound 2")
        ]
        + [
            ("View opens the list by its absolute path", case_view_opens_list),
        ],
        earlier_list=EARLIER_LIST,
    ),
    Group(
        "credits and exit",
        [
            ("About opens the credits", case_credits_open),
            ("About again keeps one credits window", case_about_again_keeps_one),
            ("credits OK closes them and brings the main window forward", case_credits_ok),
            ("Alt+F then E exits with status 0", case_exit),
        ],
    ),
    Group(
        "stopped checks",
        [
            ("Cancel stops a 13,395-digit check with no verdict", case_cancel_stops_a_check),
            ("a check of 1 after Esc stopped a check is answered", case_check_after_a_cancel_answers),
            ("Exit during a 13,395-digit check ends at once", case_exit_stops_a_check),
        ],
        env=HOLD_WORK,
    ),
    Group(
        "pasted texts and proofs",
        [(f"paste: {name}", paste_case(k, p, t, m, i)) for name, k, p, t, m, i in PASTE_ROWS]
        + [
            ("a proven 120-digit prime is told prime", case_proof_is_told_prime),
            ("Esc stops a proof, its prover goes, and 91 is answered", case_escape_stops_a_proof),
            ("a program killed during a proof leaves no prover", case_killed_program_leaves_no_prover),
        ],
    ),
    Group(
        "desktop with a window manager and a dark theme",
        [
            ("outer sizes include the frame", case_outer_sizes),
            ("the fixed-size window offers no maximise", case_no_maximise),
            ("minimised windows come back with About and OK", case_windows_come_back),
            ("the menu reads dark on grey under a dark theme", case_menu_readable_under_dark_theme),
            ("a message is wide enough for its title", case_message_fits_its_title),
            ("a failing opener is told in its own words", case_failing_opener_is_told),
        ],
        window_manager=True,
        opener_fails=True,
        env={"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"},
    ),
    Group(
        "stopped generations",
        [
            ("Esc stops a generation and keeps the list", case_escape_stops_generation),
            ("Exit during a generation ends at once and keeps the list", case_exit_stops_generation),
        ],
        earlier_list=EARLIER_LIST,
        env=HOLD_WORK,
    ),
]


def run_group(group, args, tally):
    cases = selected(group.cases, args.only)
    if not cases:
        return
    root = tempfile.mkdtemp(prefix="zintrova-e2e-")
    z = Zintrova(args.program, root, group.earlier_list, group.opener_fails, group.env)
    display = window_manager(PATIENCE) if group.window_manager else contextlib.nullcontext()
    try:
        with display:
            try:
                tally.run(cases, z, before_each=z.ready_for_case, after_failure=z.recover)
            finally:
                z.stop()
    finally:
        if tally.failed:
            show_program_output(z.log_path, f"program output in group {group.name!r}")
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
    tally = Tally()
    for group in GROUPS:
        run_group(group, args, tally)
    return tally.report()


if __name__ == "__main__":
    sys.exit(main())
