"""End-to-end test of the Windows program: drives the real zintrova95.exe under Wine.

Run it on an X display (see run_under_wine.sh); it starts its own window manager:
    python3 zintrova_wine_test.py --wine wine --program zintrova95.exe --prefix <WINEPREFIX>
        --recorder record_argument.exe [--linux-program <the Linux build's zintrova95>]

The program works in a folder whose name is Greek, outside every ANSI code page, so each path
it handles must go through the wide-character calls to come out right.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from collections import Counter

sys.dont_write_bytecode = True
from program_texts import (  # noqa: E402
    BUSY_CAPTION,
    CHECK_COMMA,
    CHECK_PROMPT,
    CREDITS_INDENT,
    DONE,
    EARLIER_LIST,
    GENERATE_COMMA,
    INVALID,
    LIST_BELOW_10,
    SLOW_PRIME,
    TITLE,
)
from e2e_driver import (  # noqa: E402
    CaseFailure,
    Tally,
    close_popups,
    grey_pixels,
    screenshot,
    selected,
    show_program_output,
    unwind_on_time_bound,
    window_manager,
)
from wine_session import (  # noqa: E402
    CLIPBOARD_SENTINEL,
    PATIENCE,
    Clipboard,
    WineProgram,
    clipboard_text,
    difference,
    focus,
    hold_for,
    image_size,
    keys,
    still_screenshot,
    type_text,
    wait_for,
    window_name,
    windows_named,
    windows_of,
    wine_path,
    yellow_share,
)

FOLDER_NAME = "Πρώτοι αριθμοί"
TITLE_PATTERN = "^Zintrova '95$"
WARNING = "warning icon"
NO_ICON = "no icon"
# The stopped list, check and proof run in a program started with ZINTROVA_HOLD_WORK set: it
# holds a complete list or a verdict until the work is stopped, so Esc or Cancel always lands
# while the work is under way, however fast the machine is.
HELD_BOUND = "1000000"
HOLD_WORK = {"ZINTROVA_HOLD_WORK": "1"}
PROGRAM_FILE = "zintrova95.exe"
# How long "no message comes" is watched. A message would come from the same event that ended
# the work, but nothing outside the program tells that no such event is still to come.
QUIET_SECONDS = 1.0
SEPARATOR = "---------------------------"


class Zintrova:
    """The program under Wine, with its main window and the windows it opens."""

    def __init__(self, args, root):
        self.args = args
        self.folder = args.folder or os.path.join(root, FOLDER_NAME)
        os.makedirs(self.folder, exist_ok=True)
        self.list_path = os.path.join(self.folder, "primes.txt")
        self.record = os.path.join(root, "editor-arguments.txt")
        self.shots = args.shots or root
        os.makedirs(self.shots, exist_ok=True)
        environment = dict(os.environ)
        environment.update(
            WINEPREFIX=args.prefix,
            WINEDEBUG="-all",
            WINEDLLOVERRIDES="mscoree,mshtml=",
            # Wine reads the names of Linux files in the locale's character set.
            LC_ALL="C.UTF-8",
            ZINTROVA_RECORD=wine_path(self.record),
        )
        self.environment = environment
        # As the folder's name reads to the program, which may differ from the Z: drive's.
        self.win32_folder = args.win32_folder or wine_path(self.folder)
        # Started as its users start it, through its Start-menu shortcut, whose working folder
        # the shell sets; or by its path, in the folder given.
        command = (
            [args.wine, "start", "/wait", "/unix", args.shortcut]
            if args.shortcut
            else [args.wine, args.program]
        )
        self.start_command = command
        self.root = root
        self.running = WineProgram(
            command, self.folder, environment, os.path.join(root, "program.log"),
            program_name=PROGRAM_FILE if args.shortcut else None,
        )
        self.clipboard = Clipboard()
        self.main_id = None

    def restart_holding_work(self):
        """Starts the program anew, once the last one has ended, with its work held."""
        self.running = WineProgram(
            self.start_command, self.folder, {**self.environment, **HOLD_WORK},
            os.path.join(self.root, "program-holding-work.log"),
            program_name=PROGRAM_FILE if self.args.shortcut else None,
        )
        self.start()

    def start(self):
        self.running.start()
        self.main_id = wait_for("the main window", lambda: self._only_window(), 60)[0]
        focus(self.main_id)

    def _only_window(self):
        found = windows_named(TITLE_PATTERN)
        return found if len(found) == 1 else None

    def stop(self):
        self.clipboard.release()
        self.running.stop()

    def ensure_running(self):
        if not self.running.alive():
            raise CaseFailure("the program is not running")

    def popups(self):
        """The windows titled as the program is, other than the main window."""
        return [w for w in windows_named(TITLE_PATTERN) if w != self.main_id]

    def caption(self):
        return window_name(self.main_id)

    def wait_idle(self, what):
        wait_for(what, lambda: self.caption() == TITLE and not self.popups())

    def press_until(self, window, presses, what, probe, prepare=None):
        """Presses keys in a window until `probe` sees what they do, and gives what it saw: a
        key pressed while Wine is still handing focus over from another window can go nowhere.
        `prepare` readies each try."""
        for attempt in range(3):
            if prepare:
                prepare()
            focus(window)
            keys(*presses)
            try:
                return wait_for(what, probe, 5 * (attempt + 1))
            except CaseFailure:
                if attempt == 2:
                    raise
        return None

    def open_prompt(self, access_key):
        return self.press_until(self.main_id, [access_key], "the prompt", self.popups)[0]

    def choose_menu_item(self, access_key):
        """Opens the File menu and chooses an item by its access key once the menu is on
        screen."""
        before = set(windows_of(PROGRAM_FILE))
        self.press_until(
            self.main_id, ["alt+f"], "the File menu to open",
            lambda: set(windows_of(PROGRAM_FILE)) - before,
        )
        keys(access_key)

    def copied(self):
        """What the program copied, once it has taken the clipboard over from this script."""
        return self.clipboard.taken() and clipboard_text()

    def fill_field(self, dialog, text, paste):
        """Types or pastes the text over the prompt's field until the field, copied back
        through the clipboard, holds it. The copy comes behind the text in the program's queue.
        Each try hands the clipboard to this script anew: Wine was seen to let every copy go by
        until the clipboard changed hands again."""
        held = []

        def enter():
            focus(dialog)
            keys("ctrl+a")
            if paste:
                self.clipboard.put(text)
                keys("ctrl+v")
            else:
                self.clipboard.put(CLIPBOARD_SENTINEL)
                type_text(text)

        def holds():
            held[:] = [self.copied()]
            return held[0] == text

        try:
            self.press_until(
                dialog, ["ctrl+a", "ctrl+c"], "the field to hold the text", holds, prepare=enter
            )
        except CaseFailure:
            shown = repr(held[0][:40]) if held and held[0] else "nothing to copy"
            raise CaseFailure(f"the field holds {shown}, not {text[:40]!r}") from None

    def command(self, access_key, text, paste=False):
        """Opens a prompt by its access key and answers it with text, typed or pasted, once the
        field holds the whole text."""
        dialog = self.open_prompt(access_key)
        self.fill_field(dialog, text, paste)
        keys("Return")
        wait_for("the prompt to close", lambda: dialog not in windows_named(TITLE_PATTERN), 10)

    def read_message(self):
        """Waits for a message box and returns its text and whether it shows the warning icon.
        Leaves the box open."""
        box = wait_for("a message", lambda: self.popups(), 30)[0]
        focus(box)
        shot = os.path.join(self.shots, "message.png")
        screenshot(box, shot)
        # Wine takes the X clipboard over on the first copy, which can miss a key pressed early;
        # and each try hands the clipboard to this script anew, as for a field.
        copied = self.press_until(
            box, ["ctrl+c"], "the message to be copied", self.copied,
            prepare=lambda: self.clipboard.put(CLIPBOARD_SENTINEL),
        )
        # Title, text and buttons, each closed by a line of dashes. Windows ends lines in CR LF.
        parts = copied.replace("\r\n", "\n").split(SEPARATOR + "\n")
        if len(parts) < 4 or parts[1] != TITLE + "\n":
            raise CaseFailure(f"the copied message does not read as a message box: {copied!r}")
        icon = WARNING if yellow_share(shot) > 0.002 else NO_ICON
        return box, parts[2][:-1], icon

    def expect_message(self, expected, icon):
        box, text, shown_icon = self.read_message()
        if text != expected or shown_icon != icon:
            raise CaseFailure(
                f"the message reads {text!r} with {shown_icon}, expected {expected!r} with {icon}"
            )
        keys("Return")
        wait_for("the message to close", lambda: box not in windows_named(TITLE_PATTERN), 10)
        self.wait_idle("the window to be idle after the message")

    def expect_no_message(self):
        hold_for("a message came", lambda: self.popups(), QUIET_SECONDS)

    def list_bytes(self):
        try:
            with open(self.list_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def wait_busy(self):
        wait_for("the busy caption", lambda: self.caption() == BUSY_CAPTION, 20)

    def wait_cancel_shown(self):
        shot = os.path.join(self.shots, "busy.png")

        def shown():
            screenshot(self.main_id, shot)
            return cancel_shown(shot)

        wait_for("Cancel to show in the busy window", shown, 20)


def cancel_shown(path):
    """Whether a picture of the main window shows Cancel. Of all that the window draws, only
    Cancel stands tall and upright in its middle: the command buttons' sides lie near the
    window's sides, and letters and the progress bar are much lower than the button."""
    width, height, pixels = grey_pixels(path)
    background = Counter(pixels).most_common(1)[0][0]
    tallest = 0
    for x in range(int(width * 0.3), int(width * 0.75)):
        run = 0
        for y in range(height):
            run = run + 1 if abs(pixels[y * width + x] - background) > 24 else 0
            tallest = max(tallest, run)
    return tallest >= 0.14 * height


def check_case(typed, expected, icon):
    def case(z):
        z.command("alt+c", typed)
        z.expect_message(expected, icon)

    return case


CHECK_ROWS = [
    ("prime", "17", "17 is prime!", WARNING),
    ("not prime", "91", "91 is NOT prime.", NO_ICON),
    ("comma", "1,009", CHECK_COMMA, NO_ICON),
    ("digits then letters", "12abc", INVALID, WARNING),
    ("big prime", "2305843009213693951", "2305843009213693951 is prime!", WARNING),
]


def case_refused_bound_keeps_the_earlier_list(z):
    z.command("alt+g", "1,000")
    z.expect_message(GENERATE_COMMA, WARNING)
    if z.list_bytes() != EARLIER_LIST:
        raise CaseFailure(f"a refused bound changed the list: {z.list_bytes()!r}")


def case_generate_bound_10(z):
    z.command("alt+g", "10")
    z.expect_message(DONE, NO_ICON)
    if z.list_bytes() != LIST_BELOW_10:
        raise CaseFailure(f"primes.txt holds {z.list_bytes()!r}, expected {LIST_BELOW_10!r}")


def case_view_opens_the_list(z):
    if os.path.exists(z.record):
        os.remove(z.record)
    z.choose_menu_item("v")
    # The shell's first association lookup in a new user's prefix can take Wine well over 20 s
    # on two busy cores (seen once in four CI runs); the editor is waited for, not the time.
    wait_for("the editor the shell starts for .txt", lambda: os.path.exists(z.record), 90)
    with open(z.record, encoding="utf-8") as f:
        arguments = f.read().splitlines()
    expected = z.win32_folder + "\\primes.txt"
    if arguments != [expected]:
        raise CaseFailure(f"the editor was given {arguments!r}, expected [{expected!r}]")
    z.wait_idle("the window to stay idle after View")


def case_unwritable_folder_keeps_the_list(z):
    before = sorted(os.listdir(z.folder))
    z.command("alt+g", "10")
    z.expect_message(
        "The prime list could not be written.  The earlier list is kept.\n\n"
        f"You may not write in the folder {z.win32_folder}, so the list cannot be made there."
        " Start the program from a folder of your own.",
        WARNING,
    )
    if z.list_bytes() != EARLIER_LIST:
        raise CaseFailure(f"the earlier list changed: {z.list_bytes()!r}")
    if sorted(os.listdir(z.folder)) != before:
        raise CaseFailure(f"the folder held {before}, now {sorted(os.listdir(z.folder))}")


def case_escape_stops_a_list(z):
    before = z.list_bytes()
    z.command("alt+g", HELD_BOUND)
    z.wait_busy()
    focus(z.main_id)
    keys("Escape")
    wait_for("the caption to return after Esc", lambda: z.caption() == TITLE)
    z.expect_no_message()
    if z.list_bytes() != before:
        raise CaseFailure("Esc changed the list")
    leftovers = [n for n in os.listdir(z.folder) if n != "primes.txt"]
    if leftovers:
        raise CaseFailure(f"Esc left files behind: {leftovers}")


def case_cancel_stops_a_check(z):
    z.command("alt+c", SLOW_PRIME, paste=True)
    z.wait_busy()
    # Cancel shows, focused, once the check has run a moment; Space presses the focused button.
    z.wait_cancel_shown()
    if z.caption() != BUSY_CAPTION:
        raise CaseFailure("the 13,395-digit check ended before Cancel could stop it")
    focus(z.main_id)
    keys("space")
    wait_for("the caption to return after Cancel", lambda: z.caption() == TITLE)
    z.expect_no_message()


def running_provers(z):
    """The Windows provers running in this test's Wine prefix, by their command. Another test's
    or a benchmark's prover, Linux's or Wine's in another prefix, is not the one under test."""
    ours = b"WINEPREFIX=" + os.fsencode(z.args.prefix)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if b"zintrova95-prover.exe" not in f.read():
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if ours not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X"):
                    continue
        except OSError:
            continue
        found.append(int(entry))
    return found


def proof_prime():
    """A prime of 800 digits, whose proof takes over ten seconds under Wine here, as gp finds
    it; its verdict is held until Cancel in any case."""
    answer = subprocess.run(["gp", "-q", "-f"], input="print(nextprime(10^799))",
                            capture_output=True, text=True, check=True)
    return answer.stdout.strip()


def case_cancel_stops_a_proof(z):
    if running_provers(z):
        raise CaseFailure(f"a prover runs before the check: {running_provers(z)}")
    z.command("alt+c", proof_prime(), paste=True)
    z.wait_busy()
    z.wait_cancel_shown()
    # The program finds the prover beside it and starts it once the probable-prime test passes.
    wait_for("the prover to start", lambda: running_provers(z))
    if z.caption() != BUSY_CAPTION:
        raise CaseFailure("the proof ended before Cancel could stop it")
    focus(z.main_id)
    keys("space")
    wait_for("the caption to return after Cancel", lambda: z.caption() == TITLE)
    z.expect_no_message()
    # Ended, not left to finish its proof.
    wait_for("the prover to end with the proof", lambda: not running_provers(z))


def case_about_and_ok(z):
    z.choose_menu_item("a")
    credits = wait_for("the credits window", lambda: windows_named(f"^{CREDITS_INDENT}\\S"), 10)[0]
    if not window_name(credits).strip():
        raise CaseFailure("the credits window has no notice in its caption")
    focus(credits)
    keys("space")
    wait_for("the credits to close after OK", lambda: credits not in windows_named("."), 10)


def case_looks_like_the_linux_window(z):
    shot = os.path.join(z.shots, "main-wine.png")
    screenshot(z.main_id, shot)
    if not z.args.linux_program:
        print(f"      main window {image_size(shot)}; no Linux program to compare with")
        return
    linux_shot = os.path.join(z.shots, "main-linux.png")
    linux = subprocess.Popen(
        [z.args.linux_program],
        cwd=z.folder,
        env={**os.environ, "QT_QPA_PLATFORM": "xcb"},
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    try:
        linux_id = wait_for(
            "the Linux program's window",
            lambda: [w for w in windows_named(TITLE_PATTERN) if w != z.main_id],
            30,
        )[0]
        still_screenshot(linux_id, linux_shot, "the Linux program's window to be drawn")
    finally:
        linux.terminate()
        linux.wait(10)
    # The two desktops draw frames and menu bars a little differently: the client areas agree
    # to within a few pixels, and the pictures are compared where they overlap.
    (width, height), (linux_width, linux_height) = image_size(shot), image_size(linux_shot)
    if abs(width - linux_width) > 4 or abs(height - linux_height) > 4:
        raise CaseFailure(f"the main window is {width} x {height} under Wine and "
                          f"{linux_width} x {linux_height} on Linux")
    rmse = difference(shot, linux_shot, min(width, linux_width), min(height, linux_height))
    print(f"      main window {width} x {height} under Wine, {linux_width} x {linux_height} on "
          f"Linux; RMSE {rmse:.3f} where they overlap")
    if rmse > 0.25:
        raise CaseFailure(f"the two main windows differ by RMSE {rmse:.3f}")


def case_exit(z):
    z.choose_menu_item("e")
    status = z.running.wait_exit("Exit", 20)
    # A program the shell started ends unseen by this script: that it ended is what is seen.
    if status not in (0, None) or (status is None and not z.args.shortcut):
        raise CaseFailure(f"the program ended with status {status}, expected 0")


CASES = (
    [(f"check {name} {typed}", check_case(typed, m, i)) for name, typed, m, i in CHECK_ROWS]
    + [
        ("a refused bound keeps the earlier list", case_refused_bound_keeps_the_earlier_list),
        ("generate bound 10 writes the exact list", case_generate_bound_10),
        ("View opens the list through the .txt association", case_view_opens_the_list),
        ("About, then OK", case_about_and_ok),
        ("the main window looks as on Linux", case_looks_like_the_linux_window),
        ("Alt+F then E exits with status 0", case_exit),
    ]
)

# In the program started anew with its work held.
HELD_WORK_CASES = [
    ("Esc stops a list below 1e6 and keeps the list", case_escape_stops_a_list),
    ("Cancel stops a 13,395-digit check", case_cancel_stops_a_check),
    ("Cancel stops a proof and its prover", case_cancel_stops_a_proof),
    ("Alt+F then E exits with status 0", case_exit),
]


# For a program started in a folder the user may not write, which holds an earlier list.
UNWRITABLE_FOLDER_CASES = [
    ("Generate in a folder the user may not write names it", case_unwritable_folder_keeps_the_list),
    ("Alt+F then E exits with status 0", case_exit),
]


def register_editor(args, z):
    """Makes the stand-in the prefix's editor for .txt files, as Windows associates them: the
    extension names a file type, whose open command starts the editor."""
    command = f'"{wine_path(args.recorder)}" "%1"'
    for key, value in ((r"HKCR\.txt", "txtfile"), (r"HKCR\txtfile\shell\open\command", command)):
        subprocess.run(
            [args.wine, "reg", "add", key, "/ve", "/d", value, "/f"],
            env=z.environment, check=True, timeout=120,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        )


def run_cases(args, z, tally):
    if args.recorder:
        register_editor(args, z)
    if not args.folder:
        with open(z.list_path, "wb") as f:
            f.write(EARLIER_LIST)
    z.start()
    cases = UNWRITABLE_FOLDER_CASES if args.unwritable_folder else CASES
    after_failure = lambda: close_popups(z.popups, lambda: keys("Escape"), PATIENCE)  # noqa: E731
    tally.run(selected(cases, args.only), z, before_each=z.ensure_running,
              after_failure=after_failure)
    held = [] if args.unwritable_folder else selected(HELD_WORK_CASES, args.only)
    if held:
        if z.running.alive():
            z.running.stop()
        z.restart_holding_work()
        tally.run(held, z, before_each=z.ensure_running, after_failure=after_failure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True)
    parser.add_argument("--program", help="zintrova95.exe, started by its path")
    parser.add_argument("--shortcut", help="a shortcut (.lnk) to start the program through")
    parser.add_argument("--win32-folder", help="the working folder's name as Windows gives it")
    parser.add_argument(
        "--unwritable-folder",
        action="store_true",
        help="the working folder holds an earlier list, in a folder the user may not write",
    )
    parser.add_argument("--prefix", required=True, help="the Wine prefix to run in")
    parser.add_argument("--recorder", help="a stand-in editor to register for .txt files")
    parser.add_argument("--folder", help="the working folder (default: a new Greek-named one)")
    parser.add_argument("--linux-program", help="the Linux build, to compare the window with")
    parser.add_argument("--shots", help="keep the screenshots in this folder")
    parser.add_argument(
        "--only", action="append", help="run only the cases whose name contains this text"
    )
    args = parser.parse_args()
    if bool(args.program) == bool(args.shortcut):
        parser.error("give either --program or --shortcut")
    # The program starts in its working folder, so relative names would lead nowhere.
    if args.program:
        args.program = os.path.abspath(args.program)
    args.prefix = os.path.abspath(args.prefix)
    if args.recorder:
        args.recorder = os.path.abspath(args.recorder)
    unwind_on_time_bound()
    root = tempfile.mkdtemp(prefix="zintrova-wine-e2e-")
    tally = Tally()
    z = Zintrova(args, root)
    try:
        with window_manager(PATIENCE, 10):
            try:
                run_cases(args, z, tally)
            finally:
                z.stop()
                # Wine's helper processes would outlive the display they were started on.
                subprocess.run(["wineserver", "-k"], env=z.environment, check=False)
    finally:
        if tally.failed:
            show_program_output(z.running.log_path)
        shutil.rmtree(root, ignore_errors=True)
    return tally.report()


if __name__ == "__main__":
    sys.exit(main())
