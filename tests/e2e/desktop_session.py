"""Drive a Qt program on an X display: keystrokes through xdotool, reading through AT-SPI.

Expects to run inside `xvfb-run -a dbus-run-session -- /usr/bin/python3 ...` so that it has a
display with no window manager and a private session bus, which starts the accessibility bus
on demand.
"""

import subprocess
from dataclasses import dataclass, field

import pyatspi
from gi.repository import GLib

from e2e_driver import CaseFailure, Patience, xdotool

# A program busy with a large paste may not answer within the bus's time limit, which pyatspi
# reports for a question about an object's interfaces as NotImplementedError; a window may also
# vanish between listing it and reading it. While waiting, both mean "not yet".
PATIENCE = Patience(
    limit=30.0,
    poll=0.05,
    not_yet=(GLib.Error, NotImplementedError),
    unseen=(GLib.Error,),
    error_kind="accessibility error",
)
DEFAULT_WAIT = PATIENCE.limit
wait_for = PATIENCE.wait_for
hold_for = PATIENCE.hold_for

# A program that stops answering must not stall each accessibility call for the default 15 s.
pyatspi.setTimeout(2000, 2000)


@dataclass
class Node:
    """One accessible object as read at one moment, with its subtree."""

    role: str
    name: str
    states: frozenset
    obj: object = field(repr=False)
    children: list = field(default_factory=list, repr=False)

    @property
    def showing(self):
        return "showing" in self.states

    @property
    def enabled(self):
        return "enabled" in self.states

    def descendants(self):
        for child in self.children:
            yield child
            yield from child.descendants()

    def find_all(self, role, name=None):
        return [
            node
            for node in self.descendants()
            if node.role == role and (name is None or node.name == name)
        ]

    def find(self, role, name=None):
        found = self.find_all(role, name)
        return found[0] if found else None

    def text(self):
        """The contents of a text field, which is named after its label, not by its contents."""
        return self.obj.queryText().getText(0, -1)

    def describe(self):
        return f"{self.role} {self.name!r} [{', '.join(sorted(self.states))}]"


def read_tree(obj, depth=0, max_depth=12):
    states = frozenset(pyatspi.stateToString(s) for s in obj.getState().getStates())
    node = Node(role=obj.getRoleName(), name=obj.name or "", states=states, obj=obj)
    if depth < max_depth:
        for index in range(obj.childCount):
            child = obj.getChildAtIndex(index)
            if child is not None:
                node.children.append(read_tree(child, depth + 1, max_depth))
    return node


class RunningProgram:
    """One start of the program under test, found on the accessibility bus by its process id."""

    def __init__(self, argv, workdir, env, log_path, start_timeout=DEFAULT_WAIT):
        # Listing the desktop first starts the accessibility bus, so that the program's bridge
        # finds it already running when it starts.
        self.desktop = pyatspi.Registry.getDesktop(0)
        self.log = open(log_path, "ab")
        self.process = subprocess.Popen(
            argv, cwd=workdir, env=env, stdout=self.log, stderr=subprocess.STDOUT
        )
        self.app = wait_for(
            f"process {self.process.pid} on the accessibility bus",
            self._find_application,
            start_timeout,
        )

    def _find_application(self):
        if self.process.poll() is not None:
            raise CaseFailure(f"the program ended at start with status {self.process.returncode}")
        for index in range(self.desktop.childCount):
            app = self.desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == self.process.pid and app.childCount:
                return app
        return None

    def tree(self):
        return read_tree(self.app)

    def windows(self):
        """The top-level windows now on screen: frames, dialogs and alerts."""
        return [node for node in self.tree().children if node.showing]

    def window_ids(self, name_regex):
        """The X window ids of this process's visible windows whose caption matches, now."""
        # --all: without it xdotool lists windows matching the process OR the caption.
        found = xdotool(
            "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
            "--name", name_regex, timeout=5.0, check=False,
        )
        return found.split()

    def window_id(self, name_regex, timeout=DEFAULT_WAIT):
        """The X window id of this process's visible window whose caption matches."""

        def probe():
            if self.process.poll() is not None:
                raise CaseFailure("the program ended while its window was awaited")
            return self.window_ids(name_regex)

        return wait_for(f"an X window captioned /{name_regex}/", probe, timeout)[0]

    def focus(self, window_id):
        xdotool("windowfocus", "--sync", window_id)

    def keys(self, *keys):
        xdotool("key", "--delay", "30", *keys)

    def type(self, text):
        if text:
            xdotool("type", "--delay", "15", "--", text, timeout=30.0)

    def alive(self):
        return self.process.poll() is None

    def wait_exit(self, what, timeout=DEFAULT_WAIT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise CaseFailure(f"the program was still running {timeout:g} s after {what}")

    def stop(self):
        if self.alive():
            self.process.kill()
            self.process.wait(5)
        self.log.close()
