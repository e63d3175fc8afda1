#!/usr/bin/env python3
"""The Windows program under Wine: the layer's unit tests
(twinlst_win32_tests.exe) and the program file TWINLST.EXE itself, run with
its answers from a pipe on folders each scenario makes, mapped as drives
through TWINLST_DRIVE_<letter>.

usage: wine_suite.py --build BUILD-WINDOWS --prefix FOLDER SCENARIO...

The scenario "prefix" makes a fresh Wine prefix in FOLDER (the first start
of a prefix takes half a minute: every other scenario of the run uses this
one); "prefix_removed" removes it again.  Exit code 0 when every scenario
passed, 1 on a failure, 77 (skipped) when wine, the Windows build or the
prefix is missing.
"""

import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import urllib.parse

SKIP = 77
RUN_TIMEOUT = 120           # seconds for one run of a Windows program
TERMINAL_TIMEOUT = 60       # seconds for a run in a terminal to end by itself
CONTROL_C_EXIT = 0xC000013A & 0xFF  # the end by Ctrl-C as Wine's exit status gives it
PREFIX_TIMEOUT = 280
MARKER = b"*NAMES"
SIZE_LIMIT = 1024 * 1024    # the DOS header counts the Windows image in 16-bit paragraphs


# The DOS program's harness: its two sides, trees and the list area's size.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))
import dosbox_suite  # noqa: E402

LIST_AREA_SIZE = dosbox_suite.LIST_AREA_SIZE


class Failure(Exception):
    pass


class Skipped(Exception):
    """A scenario that cannot run with this build, and why."""


def shown_until(run, until):
    """`run` (a Popen with its output piped), once its output has shown `until`;
    killed, and a Failure, when it ends or the time runs out first."""
    shown = b""
    deadline = time.monotonic() + RUN_TIMEOUT
    while until not in shown:
        ready, _, _ = select.select([run.stdout], [], [], max(0.0, deadline - time.monotonic()))
        data = os.read(run.stdout.fileno(), 4096) if ready else b""
        if not data:
            run.kill()
            run.wait()
            raise Failure("the run never showed %r: %r" % (until, shown))
        shown += data
    return run


def expect(condition, message):
    if not condition:
        raise Failure(message)


def wine_environment(options, extra=None):
    env = {key: value for key, value in os.environ.items() if not key.startswith("TWINLST_")}
    env["WINEPREFIX"] = options.prefix
    env["WINEDEBUG"] = "-all"
    env["HOME"] = options.prefix  # Wine links the prefix's user folders to the home folder's: none here
    env["XDG_DATA_HOME"] = os.path.join(options.prefix, "data")  # Wine's trash (the Recycle Bin): none of the user's
    for key in ("DISPLAY", "WAYLAND_DISPLAY"):  # no window of Wine's own (its trash's question) can show
        env.pop(key, None)
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="  # no offer to install .NET or Gecko
    env.update(extra or {})
    return env


def windows_path(path):
    """A folder of this machine as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# ---------------------------------------------------------------- the program file


def marker_offset(program):
    first = program.find(MARKER)
    expect(first >= 0 and program.find(MARKER, first + 1) < 0, "the list marker must occur exactly once")
    return first


def records(program):
    area = program[marker_offset(program):][:LIST_AREA_SIZE]
    end = area.find(b"\0", 6)
    return re.findall(rb"([df])([^df]*)", area[6:end if end >= 0 else len(area)])


def check_value(program):
    """The check over every byte but the area behind the marker and the check
    value itself, and the stored one."""
    at = marker_offset(program)
    acc = 0
    for b in program[:at + len(MARKER)] + program[at + LIST_AREA_SIZE + 2:]:
        acc ^= b << 8
        for _ in range(8):
            acc = ((acc << 1) ^ 0x1021 if acc & 0x8000 else acc << 1) & 0xFFFF
    stored = program[at + LIST_AREA_SIZE] | program[at + LIST_AREA_SIZE + 1] << 8
    return acc, stored


def expect_saved_in_area(name, before, after):
    """`after` differs from `before` in its list area alone and is sealed."""
    at = marker_offset(after)
    expect(len(after) == len(before) and after[:at] == before[:at] and
           after[at + LIST_AREA_SIZE:] == before[at + LIST_AREA_SIZE:],
           "%s: the save changed the file outside its list area" % name)
    computed, stored = check_value(after)
    expect(computed == stored, "%s: the saved file is no longer sealed" % name)


# ---------------------------------------------------------------- a scenario's PCs


class Scenario:
    """PCs' folders below one work folder, and one program file they share."""

    def __init__(self, work, options, program_in=None):
        """The program file stands in the work folder, or in the PC folder `program_in`."""
        self.work = work
        self.options = options
        folder = os.path.join(work, program_in) if program_in else work
        os.makedirs(folder, exist_ok=True)
        self.program = os.path.join(folder, "TWINLST.EXE")
        shutil.copyfile(os.path.join(options.build, "TWINLST.EXE"), self.program)

    def add_pc(self, name, paths):
        """The PC's files and folders (a path ending in a backslash)."""
        root = os.path.join(self.work, name)
        for path in paths:
            full = os.path.join(root, *path.split("\\"))
            if path.endswith("\\"):
                os.makedirs(full, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(b"x")
            os.utime(full, (946728000, 946728000))  # 2000-01-01: older than the program file
        return root

    def command(self, pc, more_drives=()):
        """The run on `pc` as C:, with each (letter, PC) of `more_drives` mapped besides."""
        root = os.path.join(self.work, pc)
        drives = {"TWINLST_DRIVE_C": windows_path(root)}
        drives.update(("TWINLST_DRIVE_" + letter, windows_path(os.path.join(self.work, other)))
                      for letter, other in more_drives)
        env = wine_environment(self.options, drives)
        return ["wine", self.program], {"cwd": root, "env": env}

    def run(self, pc, args, keys, more_drives=()):
        code, output, _ = self.run_raw(pc, args, keys, more_drives=more_drives)
        return code, output.replace(b"\r\n", b"\n")

    def run_raw(self, pc, args, keys, extra=None, more_drives=()):
        """The exit code, standard output and standard error as they came."""
        command, where = self.command(pc, more_drives)
        where["env"].update(extra or {})
        done = subprocess.run(command + args, input=keys.encode(), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=RUN_TIMEOUT, **where)
        return done.returncode, done.stdout, done.stderr

    def start(self, pc, args, until):
        """A run that waits for its answers, once its output shows `until`."""
        command, where = self.command(pc)
        run = subprocess.Popen(command + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, **where)
        return shown_until(run, until)

    def run_in_terminal(self, pc, args, until=None, keys=b""):
        """A run whose standard input, output and error are a terminal, its
        controlling terminal (so that Ctrl-C is a signal, as in a shell), the
        keys typed once the output shows `until`: its exit code and what the
        terminal showed, Wine's cursor sequences left out."""
        command, where = self.command(pc)
        master, terminal = pty.openpty()
        run = subprocess.Popen(command + args, stdin=terminal, stdout=terminal, stderr=terminal,
                               start_new_session=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0),
                               **where)
        os.close(terminal)
        shown, typed = b"", until is None
        deadline = time.monotonic() + TERMINAL_TIMEOUT
        try:
            while time.monotonic() < deadline:
                ready, _, _ = select.select([master], [], [], 0.5)
                if not ready:
                    if run.poll() is not None:
                        break
                    continue
                try:
                    data = os.read(master, 4096)
                except OSError:  # the terminal's last user is gone
                    data = b""
                if not data:
                    break
                shown += data
                if not typed and until in shown:
                    os.write(master, keys)
                    typed = True
            else:
                run.kill()
                raise Failure("the run in a terminal did not end by itself: %r" % shown)
            return run.wait(timeout=RUN_TIMEOUT), re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown)
        finally:
            os.close(master)
            if run.poll() is None:
                run.kill()
                run.wait()

    def stored(self):
        with open(self.program, "rb") as f:
            return records(f.read())

    def names(self, pc):
        root = os.path.join(self.work, pc)
        out = []
        for folder, _, files in os.walk(root):
            rel = os.path.relpath(folder, root)
            out += [name if rel == "." else "\\".join(rel.split(os.sep) + [name]) for name in files]
        return sorted(out)


# ---------------------------------------------------------------- scenarios


def scenario_prefix(work, options):
    """A fresh prefix for this run."""
    shutil.rmtree(options.prefix, ignore_errors=True)
    os.makedirs(options.prefix)
    env = wine_environment(options)
    subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=PREFIX_TIMEOUT, check=True)
    # The server stays a while after each program, so that the runs of the
    # scenarios do not start it again and again; it ends by itself.
    subprocess.run(["wineserver", "-p60"], env=env, timeout=PREFIX_TIMEOUT, check=False)


def scenario_prefix_removed(work, options):
    subprocess.run(["wineserver", "-w"], env=wine_environment(options), timeout=PREFIX_TIMEOUT, check=False)
    shutil.rmtree(options.prefix, ignore_errors=True)


def scenario_unit(work, options):
    """The Windows layer's unit tests, shuffled and repeated in one process; Wine's trash one of their
    own, which no scenario running beside them adds to."""
    tests = os.path.join(options.build, "twinlst_win32_tests.exe")
    data = os.path.join(work, "data")  # as a home's .local/share, there before the trash
    os.makedirs(data)
    own = {"TMP": windows_path(work), "TEMP": windows_path(work), "XDG_DATA_HOME": data}
    done = subprocess.run(["wine", tests, "--gtest_shuffle", "--gtest_repeat=2"], cwd=work,
                          env=wine_environment(options, own),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=RUN_TIMEOUT)
    output = done.stdout.decode(errors="replace")
    sys.stdout.write(output)
    expect(done.returncode == 0 and re.search(r"\[  PASSED  \] [1-9][0-9]* tests", output), "the unit tests failed")


def scenario_build(work, options):
    """The program file as built: an EXE, sealed, the marker once, its size."""
    with open(os.path.join(options.build, "TWINLST.EXE"), "rb") as f:
        program = f.read()
    expect(program[:2] == b"MZ", "TWINLST.EXE has no EXE header")
    pe = int.from_bytes(program[0x3C:0x40], "little")
    expect(program[pe:pe + 4] == b"PE\0\0", "TWINLST.EXE is no Windows program")
    expect(len(program) < SIZE_LIMIT, "TWINLST.EXE is %d bytes, not under 1 MB" % len(program))
    computed, stored = check_value(program)
    expect(computed == stored, "the stored check %04x is not the file's %04x" % (stored, computed))
    # The DOS program behind the Windows image: its header spans the image,
    # its load module (the list area in it) ends the file.
    header = int.from_bytes(program[8:10], "little") * 16
    pages, last = int.from_bytes(program[4:6], "little"), int.from_bytes(program[2:4], "little")
    expect(pages * 512 - (512 - last if last else 0) == len(program), "the DOS header does not give the file's size")
    expect(header % 16 == 0 and pe < header <= marker_offset(program),
           "the list area is not the DOS program's, behind the Windows image")
    print("TWINLST.EXE: %d bytes, the DOS program's load module from %d on" % (len(program), header))


def scenario_usage(work, options):
    """The usage text and the exit codes of a refusal and of a run that is not confirmed."""
    s = Scenario(work, options)
    s.add_pc("PC", ["README.TXT"])
    code, output = s.run("PC", [], "")
    expect(code == 1 and b"Syntax: TWINLST" in output, "no usage text without arguments")
    code, output = s.run("PC", ["C:"], "n")
    expect(code == 1 and b"Cancelled by user." in output, "a no at the confirmation must cancel with 1")
    code, output = s.run("PC", ["C:"], "")
    expect(code == 1, "the end of input at the confirmation must cancel")
    code, output = s.run("PC", ["C:", "/N1", "/N2"], "y")
    expect(code == 0, "a confirmed run ends with 0")


def scenario_line_ends(work, options):
    """Standard output and standard error through a pipe end their lines with
    CR LF, as the DOS program's do: the usage text, a whole run with its
    questions, and a notice."""
    s = Scenario(work, options)
    s.add_pc("OFFICE", ["README.TXT"])
    s.add_pc("HOME", ["README.TXT", "NOTES.TXT"])
    runs = [("the usage text", "OFFICE", [], "", None),
            ("the office run", "OFFICE", ["C:"], "y", None),
            ("the home run", "HOME", ["C:"], "yn", {"TWINLST_DRIVE_D": windows_path(os.path.join(work, "NONE"))})]
    for what, pc, args, keys, extra in runs:
        code, output, errors = s.run_raw(pc, args, keys, extra)
        for stream, text in (("standard output", output), ("standard error", errors)):
            bare = re.search(rb"(^|[^\r])\n|\r\r\n", text)
            expect(bare is None, "%s: a line of %s ends without CR LF: %r" % (what, stream, text))
        expect(output.count(b"\r\n") >= 2, "%s: no lines: %r" % (what, output))
    expect(b"<-- DOS reports" in output and b"twinlst: drive D: is mapped to a missing folder" in errors,
           "the home run must offer NOTES.TXT and name the missing folder: %r %r" % (output, errors))


def scenario_plain_paths(work, options):
    """The messages name the program file and the list file as Windows shows
    them (Z:\\...), never in the long form the program works with
    (\\\\?\\Z:\\...): a list file that is no program file, one that is not
    there, and the program file in use by another run."""
    s = Scenario(work, options)
    s.add_pc("PC", ["README.TXT"])
    long_form = b"\\\\?\\"
    for what, list_file in (("no program file", os.path.join(work, "PC", "README.TXT")),
                            ("a missing file", os.path.join(work, "PC", "NONE.EXE"))):
        code, output, _ = s.run_raw("PC", ["C:"], "y", {"TWINLST_LIST_FILE": windows_path(list_file)})
        expect(code == 2 and windows_path(list_file).encode() in output and long_form not in output,
               "%s: the message must name %s as Windows shows it: %r" % (what, windows_path(list_file), output))
    first = s.start("PC", ["C:"], b"Okay to begin ?")
    try:
        code, output = s.run("PC", ["C:"], "y")
    finally:
        first.communicate(b"n", timeout=RUN_TIMEOUT)
    shown = b"The program file " + windows_path(s.program).encode() + b" is in use by another run."
    expect(code == 2 and shown in output and long_form not in output,
           "the second run must name the program file as Windows shows it: %r" % output)


def scenario_terminal(work, options):
    """Runs typed into a terminal, on Wine's console: the usage text ends the
    run at once, with no "Press any key" (Wine gives the console this one
    process, as Windows does only for a window that closes with the run);
    ESC typed with the confirmation's y cancels during the pass, Wine giving
    its key event the character 0; Ctrl-C at the confirmation ends its line
    before the run ends."""
    s = Scenario(work, options)
    s.add_pc("PC", ["README.TXT"] + ["D%02d\\F%d.TXT" % (d, f) for d in range(100) for f in range(5)])
    code, output = s.run_in_terminal("PC", [])
    expect(code == 1 and b"Syntax: TWINLST" in output and b"Press any key" not in output,
           "the usage text must end the run at once: %d %r" % (code, output))
    code, output = s.run_in_terminal("PC", ["C:", "/N1"], b"Okay to begin ?", b"y\x1b")
    expect(code == 1 and b"ESC key pressed --> Cancelled." in output and b"done." not in output,
           "ESC must cancel the pass: %d %r" % (code, output))
    code, output = s.run_in_terminal("PC", ["C:"], b"Okay to begin ?", b"\x03")
    expect(code == CONTROL_C_EXIT and re.search(rb"Okay to begin \? \(y=yes, else no\): *\r+\n\s*$", output),
           "Ctrl-C at the confirmation must end its line, then the run: %d %r" % (code, output))
    expect(s.stored() == [], "no run may have saved a list: %r" % s.stored())


def scenario_listing(work, options):
    """The lists shown, the confirmation, and a pass 2 that stores what they select."""
    s = Scenario(work, options)
    s.add_pc("PC", ["README.TXT", "WORK\\PLAN.TXT", "WORK\\PLAN.BAK", "WORK\\OLD\\A.TXT", "GAMES\\B.TXT",
                    "Long Name.text"])
    code, output = s.run("PC", ["c:\\work\\*.txt", "C:README", "/x", "C:\\WORK\\OLD\\", "/N1"], "Y")
    expect(b"Files included:\n\tC:\\WORK\\*.TXT\tC:*\\README.*" in output, "the include list is not listed")
    expect(b"Files EXcluded:\n\tC:\\WORK\\OLD\\*.*" in output, "the exclude list is not listed")
    folder = windows_path(os.path.join(work, "PC")).encode()
    expect(b"\nDrive C: is " + folder + b"\nOkay to begin ?" in output,
           "the folder behind C: is not listed: %r" % output)
    expect(code == 0, "the run must end with 0: %r" % output)
    stored = s.stored()
    expect((b"f", b"PLAN.TXT") in stored and (b"f", b"PLAN.BAK") not in stored, "the wrong files were stored")
    code, output = s.run("PC", ["C:", "/N1"], "y")
    expect(code == 0 and (b"f", b"LO0DMHNQ.TEX") in s.stored(), "a long name is stored under its alias: %r"
           % s.stored())


def moves_to_the_trash(options):
    """Whether the dialogue of this build moves a file answered y to the trash."""
    with open(os.path.join(options.build, "TWINLST.EXE"), "rb") as f:
        return b" --> Moved to the trash." in f.read()


def said_of_a_yes(options):
    """What the dialogue says of a file answered y: Wine's trash takes every file."""
    return b" --> Moved to the trash." if moves_to_the_trash(options) else b" --> Deleted."


def scenario_round_trip(work, options):
    """Two PCs, one program file: a file gone on one PC is offered on the
    other, deleted or kept; a folder the other PC lacks is skipped."""
    s = Scenario(work, options)
    s.add_pc("OFFICE", ["README.TXT", "WORK\\PLAN.TXT", "WORK\\OLD.TXT", "EMPTY\\"])
    s.add_pc("HOME", ["README.TXT", "WORK\\PLAN.TXT", "NEW\\X.TXT", "NOTES.TXT", "WORK\\A.TXT", "WORK\\B.TXT"])
    code, output = s.run("OFFICE", ["C:"], "y")
    expect(code == 0, "the office run must end with 0: %r" % output)
    # At home: NOTES.TXT is deleted, A.TXT and B.TXT kept; NEW\ is not on
    # the office PC.  Wine keeps the archive bit on every file, so no kept
    # file is offered to be marked as updated (the unit tests cover the mark
    # through the real bits).
    code, output = s.run("HOME", ["C:"], "y" "y" "nn")
    expect(code == 0, "the home run must end with 0: %r" % output)
    expect(b"NOTES.TXT <-- DOS reports" in output and said_of_a_yes(options) in output,
           "NOTES.TXT was not deleted: %r" % output)
    expect(output.count(b"*** NOT deleted ***") == 2, "A.TXT and B.TXT must be offered and kept: %r" % output)
    expect(b"C:\\NEW\\ <-- Not found on other PC. Skipped." in output, "NEW\\ must be skipped")
    expect("NOTES.TXT" not in s.names("HOME") and "WORK\\A.TXT" in s.names("HOME"),
           "the wrong files are gone from HOME")
    # Back at the office: OLD.TXT is not at home; it is offered and kept.
    code, output = s.run("OFFICE", ["C:"], "y" "n")
    expect(code == 0 and b"OLD.TXT <-- DOS reports" in output, "OLD.TXT must be offered back at the office")
    expect("WORK\\OLD.TXT" in s.names("OFFICE"), "OLD.TXT was kept")


def scenario_lock(work, options):
    """A second run of the program file while a first one waits at its confirmation ends with 2."""
    s = Scenario(work, options)
    s.add_pc("PC", ["README.TXT"])
    first = s.start("PC", ["C:"], b"Okay to begin ?")
    try:
        code, output = s.run("PC", ["C:"], "y")
        expect(code == 2 and b"The program file " in output and b"is in use by another run. Cancelled." in output,
               "the second run must end with 2: %d %r" % (code, output))
    finally:
        first.communicate(b"n", timeout=RUN_TIMEOUT)
    expect(first.returncode == 1, "the first run, not confirmed, ends with 1")
    code, output = s.run("PC", ["C:", "/N1"], "y")
    expect(code == 0, "the program file is free again once the first run has ended")


def scenario_program_inside(work, options):
    """The program file inside a drive: neither it nor its aside file is offered."""
    s = Scenario(work, options, program_in="PC")
    s.add_pc("PC", ["README.TXT", "WORK\\PLAN.TXT"])
    s.add_pc("OFFICE", ["README.TXT", "WORK\\PLAN.TXT"])
    code, output = s.run("OFFICE", ["C:"], "y")
    expect(code == 0, "the office run must end with 0: %r" % output)
    # An aside file that the next start leaves alone (it is no program) and
    # that the office's list does not hold: pass 1 must not offer it (a save
    # would stop at it, so pass 1 runs alone).
    aside = os.path.join(os.path.dirname(s.program), "TWINLST.OLD")
    with open(aside, "wb") as f:
        f.write(b"left aside")
    code, output = s.run("PC", ["C:", "/N2"], "y")
    expect(code == 0 and b"Pass 1 out of 2: Comparing file lists..." in output, "pass 1 must compare: %r" % output)
    expect(b"<-- DOS reports" not in output, "nothing may be offered: %r" % output)
    os.remove(aside)
    code, output = s.run("PC", ["C:"], "y")
    expect(code == 0, "the run must end with 0: %r" % output)
    expect(b"<-- DOS reports" not in output, "nothing may be offered: %r" % output)
    stored = s.stored()
    expect((b"f", b"README.TXT") in stored and (b"f", b"TWINLST.TMP") not in stored,
           "the list is not this PC's: %r" % stored)
    with open(s.program, "rb") as f:
        computed, kept = check_value(f.read())
    expect(computed == kept, "the saved program file is no longer sealed")


def scenario_aside(work, options):
    """The aside file TWINLST.OLD, where a save puts the running program
    file: none is left after a good save, or the next start removes it; a
    read-only one stops the run before pass 1 with its name, nothing deleted
    and the program file as it was; once it may go, the run goes through."""
    s = Scenario(work, options)
    s.add_pc("OFFICE", ["README.TXT"])
    s.add_pc("HOME", ["README.TXT", "NOTES.TXT"])
    aside = os.path.join(work, "TWINLST.OLD")

    def saved_and_aside_gone(pc, keys):
        code, saved = s.run(pc, ["C:"], keys)
        expect(code == 0 and b"done." in saved, "the %s run must end with 0: %r" % (pc, saved))
        if os.path.exists(aside):  # Windows would not let the old program go while it ran
            code, output = s.run(pc, ["C:"], "n")
            expect(code == 1, "an unconfirmed run ends with 1: %r" % output)
        expect(not os.path.exists(aside), "%s: TWINLST.OLD is still there after the next start" % pc)
        return saved

    saved_and_aside_gone("OFFICE", "y")
    with open(aside, "wb") as f:
        f.write(b"MZ an older program")
    os.chmod(aside, 0o444)
    with open(s.program, "rb") as f:
        before = f.read()
    code, output = s.run("HOME", ["C:"], "yy")
    expect(code == 2 and re.search(rb"\nCannot save the list: the file \S*TWINLST\.OLD is in the way of the save "
                                   rb"\(it is read-only, in use, or no program\): rename or remove it\. Cancelled\.\n",
                                   output), "the read-only aside file must stop the run with 2: %d %r" % (code, output))
    expect(b"Pass 1" not in output and "NOTES.TXT" in s.names("HOME"), "pass 1 began: %r" % output)
    with open(s.program, "rb") as f:
        expect(f.read() == before, "the program file changed")
    expect(os.path.exists(aside) and not os.path.exists(os.path.join(work, "TWINLST.TMP")),
           "the aside file went, or a copy was left")
    os.chmod(aside, 0o644)
    output = saved_and_aside_gone("HOME", "yy")
    expect(b"NOTES.TXT <-- DOS reports" in output and "NOTES.TXT" not in s.names("HOME"),
           "NOTES.TXT was not deleted once the save could go through: %r" % output)


def scenario_link(work, options):
    """A Unix link to a file, made on the Linux side, looks like that file
    under Wine (its attributes, no reparse point): offered and answered y,
    it is not deleted, the line says it is a link, and the file it leads
    to, outside the drive and read-only, keeps its bytes and its bit."""
    s = Scenario(work, options)
    s.add_pc("OFFICE", ["README.TXT"])
    home = s.add_pc("HOME", ["README.TXT"])
    target = os.path.join(work, "OUTSIDE", "KEEP.TXT")
    os.makedirs(os.path.dirname(target))
    with open(target, "wb") as f:
        f.write(b"kept")
    os.chmod(target, 0o444)
    link = os.path.join(home, "LINK.TXT")
    os.symlink(target, link)
    code, output = s.run("OFFICE", ["C:"], "y")
    expect(code == 0, "the office run must end with 0: %r" % output)
    code, output = s.run("HOME", ["C:"], "y" "y" "n")
    expect(code == 0 and b"LINK.TXT <-- DOS reports" in output, "LINK.TXT must be offered: %r" % output)
    expect(b"*** NOT deleted (it is a link) ***" in output and b"Deleted." not in output and
           b"Moved to the trash." not in output,
           "the link must be refused as a link: %r" % output)
    expect(os.path.islink(link), "the link is gone")
    with open(target, "rb") as f:
        expect(f.read() == b"kept", "the file the link leads to changed")
    expect(os.stat(target).st_mode & 0o777 == 0o444, "the file the link leads to lost its read-only bit")


def scenario_copy_left(work, options):
    """The temporary copy that a kill during the save leaves (SIGTERM under
    Wine reaches no handler) goes at the next start, once the run holds the
    lock, even one that ends at the confirmation; a file of the user's
    named TWINLST.TMP stays."""
    s = Scenario(work, options)
    s.add_pc("PC", ["README.TXT"])
    copy = os.path.join(work, "TWINLST.TMP")
    shutil.copyfile(s.program, copy)
    code, output = s.run("PC", ["C:"], "n")
    expect(code == 1 and not os.path.exists(copy), "the copy a kill left must go: %d %r" % (code, output))
    with open(copy, "wb") as f:
        f.write(b"my notes")
    code, output = s.run("PC", ["C:"], "n")
    expect(code == 1 and os.path.exists(copy), "a file of the user's must stay: %d %r" % (code, output))


SAVED_HERE = b"Pass 1 out of 2: (skipped: the list was saved on this PC)\n"


def scenario_same_pc(work, options):
    """A second run at the PC that saved the list skips pass 1, also with another drive mapped that
    it does not select (a stick put in); the other PC compares."""
    s = Scenario(work, options)
    s.add_pc("OFFICE", ["README.TXT", "WORK\\PLAN.TXT"])
    s.add_pc("HOME", ["README.TXT", "WORK\\PLAN.TXT", "NOTES.TXT"])
    s.add_pc("STICK", ["COPY.TXT"])
    code, output = s.run("OFFICE", ["C:"], "y")
    expect(code == 0 and SAVED_HERE not in output, "the first run must compare and end with 0: %r" % output)
    s.add_pc("OFFICE", ["WORK\\NEW.TXT"])
    code, output = s.run("OFFICE", ["C:"], "y")
    expect(code == 0 and SAVED_HERE in output, "the second run at the office must skip pass 1: %r" % output)
    expect(b"<-- DOS reports" not in output, "nothing may be offered at the PC that saved the list")
    s.add_pc("OFFICE", ["WORK\\LATER.TXT"])
    code, output = s.run("OFFICE", ["C:"], "y", more_drives=[("E", "STICK")])
    expect(code == 0 and SAVED_HERE in output, "a drive mapped besides must not make another PC: %r" % output)
    code, output = s.run("HOME", ["C:"], "y" "n")
    expect(code == 0 and b"Pass 1 out of 2: Comparing file lists..." in output, "home must compare: %r" % output)
    expect(b"NOTES.TXT <-- DOS reports" in output, "NOTES.TXT is not at the office: %r" % output)


def scenario_named_drive(work, options):
    """A drive named by its letter that cannot be read (D:, which no variable maps) ends the run
    before pass 1 with 2, the program file untouched; a wildcard drive walks the drives there."""
    s = Scenario(work, options)
    s.add_pc("PC", ["README.TXT"])
    with open(s.program, "rb") as f:
        before = f.read()
    code, output = s.run("PC", ["D:"], "y")
    expect(code == 2 and output.endswith(b"\nDrive D: cannot be read (no disk in it?). Cancelled.\n"),
           "no message, or not exit code 2: %r" % output)
    expect(b"Pass 1" not in output, "pass 1 began: %r" % output)
    with open(s.program, "rb") as f:
        expect(f.read() == before, "the program file changed")
    code, output = s.run("PC", ["*.TXT"], "y")
    expect(code == 0 and (b"f", b"README.TXT") in s.stored(), "a wildcard drive must walk C: %r" % output)


def scenario_long_names(work, options):
    """Patterns take host names: a long-named folder excluded by its host
    name; a name written in NFD stored under the alias of its NFC form; a
    folder named beyond ASCII taken in by its name typed in other letter
    case, which Wine hands on from a UTF-8 terminal."""
    s = Scenario(work, options)
    s.add_pc("PC", ["KEEP.TXT", "Downloads\\setup-tool-2.4.deb", "Documents\\NOTES.TXT",
                    "Documents\\cafe\u0301.txt"])
    code, output = s.run("PC", ["/n1", "C:", "/x", "C:\\Downloads\\"], "y")
    expect(code == 0, "the run must end with 0: %r" % output)
    expect(s.stored() == [(b"d", b"C:\\"), (b"f", b"KEEP.TXT"), (b"d", b"C:\\DH33AT8G\\"), (b"f", b"CR96DD45.TXT"),
                          (b"f", b"NOTES.TXT")], "Downloads must be left out by its host name: %r" % s.stored())
    s.add_pc("FOTOS", ["KEEP.TXT", "Fotos M\u00fcller\\STRAND.JPG"])
    code, output, _ = s.run_raw("FOTOS", ["/n1", "c:\\fotos M\u00dcLLER\\"], "y", extra={"LC_ALL": "C.UTF-8"})
    output = output.replace(b"\r\n", b"\n")
    expect(code == 0 and "\tC:\\FOTOS M\u00dcLLER\\*.*".encode() in output,
           "the name is not listed as typed: %r" % output)
    expect(s.stored() == [(b"d", b"C:\\F1R253M2\\"), (b"f", b"STRAND.JPG")],
           "the folder must be taken in by its host name: %r" % s.stored())


def scenario_list_file(work, options):
    """The list carried in another sealed program file (a copy of the DOS
    program) named by TWINLST_LIST_FILE: a file that is none is refused
    before anything is touched; the saves go into the list file only, which
    stays sealed and changes in its list area alone; the other PC reads it."""
    expect(options.dos_exe and os.path.isfile(options.dos_exe), "no DOS program to carry the list in")
    s = Scenario(work, options)
    s.add_pc("OFFICE", ["README.TXT", "WORK\\PLAN.TXT"])
    s.add_pc("HOME", ["README.TXT", "WORK\\PLAN.TXT", "NOTES.TXT"])
    stick = os.path.join(work, "STICK")
    os.makedirs(stick)
    carrier = os.path.join(stick, "TWINLST.EXE")
    shutil.copyfile(options.dos_exe, carrier)
    with open(os.path.join(stick, "NOTES.TXT"), "wb") as f:
        f.write(b"no program of ours")
    with open(s.program, "rb") as f:
        own = f.read()
    with open(carrier, "rb") as f:
        built = f.read()

    def run(pc, keys, list_file):
        command, where = s.command(pc)
        where["env"]["TWINLST_LIST_FILE"] = windows_path(list_file)
        done = subprocess.run(command + ["C:"], input=keys.encode(), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=RUN_TIMEOUT, **where)
        return done.returncode, done.stdout.replace(b"\r\n", b"\n")

    code, output = run("OFFICE", "y", os.path.join(stick, "NOTES.TXT"))
    expect(code == 2 and b"Okay to begin" not in output, "a file that is no program of ours must be refused: %r"
           % output)
    for pc, keys in (("OFFICE", "y"), ("HOME", "yy")):
        code, output = run(pc, keys, carrier)
        expect(code == 0, "the %s run must end with 0: %r" % (pc, output))
        with open(carrier, "rb") as f:
            after = f.read()
        expect_saved_in_area(pc, built, after)
        expect(not os.path.exists(os.path.join(stick, "TWINLST.TMP")), "%s: TWINLST.TMP was left" % pc)
    expect(b"NOTES.TXT <-- DOS reports" in output and "NOTES.TXT" not in s.names("HOME"),
           "the office's list was not read at home: %r" % output)
    expect((b"f", b"NOTES.TXT") not in records(after) and (b"f", b"PLAN.TXT") in records(after),
           "the list file does not hold the home PC's list: %r" % records(after))
    with open(s.program, "rb") as f:
        expect(f.read() == own, "the Windows program file itself was changed")


def scenario_join(work, options):
    """The join tool on made-up programs: the DOS header over the Windows
    image's first 28 bytes, the DOS load module behind the image padded to
    16 bytes, the offset at 0x3C kept; a Windows image too large for the
    header's 16-bit size, a DOS program with relocations and a file with no
    Windows header are refused."""
    tool = os.path.join(options.build, "twinlst_join")

    def exe(size, fields):
        data = bytearray(b"MZ" + bytes(size - 2))
        for at, value in fields.items():
            data[at:at + 2] = value.to_bytes(2, "little")
        return data

    windows = exe(1000, {0x3C: 0x80, 0x20: 0x5151})
    windows[0x80:0x84] = b"PE\0\0"
    dos = exe(32 + 100, {2: 132 % 512, 4: 1, 8: 2, 14: 7, 16: 0xFFFC, 22: 3})
    dos[32:] = bytes(range(100))

    def join(windows_image, dos_program):
        paths = [os.path.join(work, name) for name in ("W.EXE", "D.EXE", "OUT.EXE")]
        for path, data in zip(paths, (windows_image, dos_program)):
            with open(path, "wb") as f:
                f.write(data)
        done = subprocess.run([tool] + paths, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_TIMEOUT)
        if done.returncode != 0:
            return None, done.stderr
        with open(paths[2], "rb") as f:
            return f.read(), done.stderr

    joined, _ = join(windows, dos)
    expect(joined is not None and len(joined) == 1008 + 100, "the join failed or has the wrong size")
    expect(joined[:2] == b"MZ" and joined[6:8] == b"\0\0" and int.from_bytes(joined[8:10], "little") == 1008 // 16,
           "the header does not span the Windows image")
    expect(joined[14:28] == dos[14:28], "the DOS program's segments and entry changed")
    expect(joined[28:1000] == windows[28:] and joined[1000:1008] == bytes(8) and joined[1008:] == dos[32:],
           "the Windows image or the DOS load module moved")
    expect(int.from_bytes(joined[4:6], "little") == 3 and int.from_bytes(joined[2:4], "little") == 1108 % 512,
           "the DOS header does not give the joined file's size")
    too_large = windows + bytes(1024 * 1024 - len(windows))
    relocated = bytearray(dos)
    relocated[6] = 1
    for what, w, d in (("a Windows image of 1 MB", too_large, dos), ("a DOS program with relocations", windows, relocated),
                       ("no Windows header", exe(1000, {0x3C: 0x80}), dos)):
        result, message = join(w, d)
        expect(result is None and message.startswith(b"twinlst_join: "), "%s was not refused" % what)


def dos_harness():
    """The DOSBox suite's module (its two sides, trees and list area), for
    the scenarios that run the DOS program too; dosbox must be there."""
    expect(shutil.which("dosbox") is not None, "dosbox is not installed")
    return dosbox_suite


def windows_run(options, program, root, args, keys):
    """The Windows program `program` under Wine on the folder `root` as C:, its answers from a pipe."""
    env = wine_environment(options, {"TWINLST_DRIVE_C": windows_path(root)})
    done = subprocess.run(["wine", program] + args, input=keys.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=RUN_TIMEOUT, cwd=os.path.dirname(program), env=env)
    return done.returncode, done.stdout.replace(b"\r\n", b"\n")


def scenario_one_file(work, options):
    """One TWINLST.EXE, run by turns by the DOS program in DOSBox (so this
    scenario needs dosbox too) and the Windows program under Wine on two PCs'
    folders: a file deleted on one
    PC is offered on the other, both ways, so each reads the list the other
    saved; every save changes the DOS program's list area alone and leaves
    the file sealed."""
    dosbox_suite = dos_harness()
    dos = dosbox_suite.DosSide(os.path.join(work, "dos"), os.path.join(options.build, "TWINLST.EXE"), False)
    tree = dosbox_suite.Tree(dosbox_suite.files("README.TXT", "WORK\\PLAN.TXT", "WORK\\OLD.TXT"))
    dos.add_tree("OFFICE", tree)
    dos.add_tree("HOME", tree)
    built = dos.program()

    def on_windows(pc, keys):
        return windows_run(options, dos.program_path, dos.pcs[pc], ["C:"], keys)

    def on_dos(pc, keys):
        run = dos.run(pc, ["C:"], keys)
        return run.code, run.output

    def hop(name, run, pc, keys, offers):
        code, output = run(pc, keys)
        expect(code == 0, "%s: the run must end with 0 (%d): %r" % (name, code, output))
        offered = re.findall(rb"\t(\S+) <-- DOS reports", output)
        expect(offered == offers, "%s: offered %s, not %s" % (name, offered, offers))
        expect_saved_in_area(name, built, dos.program())
        # The aside file of a Windows save may stay while that run ends: its next start removes it.
        left = set(os.listdir(dos.stick)) - {"TWINLST.EXE", "TWINLST.OLD"}
        expect(not left, "%s: files were left: %s" % (name, left))

    hop("DOS at the office", on_dos, "OFFICE", "y", [])
    hop("Windows at home, the same tree", on_windows, "HOME", "y", [])
    os.remove(os.path.join(dos.pcs["HOME"], "WORK", "OLD.TXT"))
    hop("Windows at home, OLD.TXT deleted", on_windows, "HOME", "y", [])
    hop("DOS at the office", on_dos, "OFFICE", "yy", [b"OLD.TXT"])
    expect("WORK\\OLD.TXT" not in dos.names("OFFICE"), "OLD.TXT was not deleted at the office")
    os.remove(os.path.join(dos.pcs["OFFICE"], "WORK", "PLAN.TXT"))
    hop("DOS at the office, PLAN.TXT deleted", on_dos, "OFFICE", "y", [])
    hop("Windows at home", on_windows, "HOME", "yy", [b"PLAN.TXT"])
    expect("WORK\\PLAN.TXT" not in dos.names("HOME"), "PLAN.TXT was not deleted at home")


def linux_program(options):
    expect(options.linux_exe and os.path.isfile(options.linux_exe), "no Linux program (--linux-exe)")
    return os.path.abspath(options.linux_exe)


def scenario_three_systems(work, options):
    """One joined TWINLST.EXE on a stick, taken by turns to an office PC on
    Linux (the Linux program installed apart, its list in the stick's file
    through TWINLST_LIST_FILE), a home PC on Windows (under Wine) and a DOS PC
    (in DOSBox), every run with an exclude that the file carries: the same
    tree gives no offer on any of them, a file deleted on one PC is offered
    on the next and deleted there, the excluded folder (different on each
    PC) is never touched, and the same tree leaves the same list area, byte
    for byte but the PC's identity, whichever system saved it."""
    dosbox_suite = dos_harness()
    linux_exe = linux_program(options)
    dos = dosbox_suite.DosSide(os.path.join(work, "dos"), os.path.join(options.build, "TWINLST.EXE"), False)
    dos.linux_exe = linux_exe
    shared = ["README.TXT", "WORK\\PLAN.TXT", "WORK\\OLD.TXT", "WORK\\DRAFT\\A.TXT"]
    for pc, junk in (("OFFICE", "JUNK\\OFFICE.TMP"), ("HOME", "JUNK\\HOME.TMP"), ("DOSPC", "JUNK\\DOSPC.TMP")):
        dos.add_tree(pc, dosbox_suite.Tree(dosbox_suite.files(*shared, junk)))
    args = ["C:", "/x", "C:\\JUNK\\"]
    carried = b"Other PC's files EXcluded:\n\tC:\\JUNK\\*.*"
    built = dos.program()

    def on_linux(pc, run_args, keys):
        run = dosbox_suite.linux_run_on_list_file(dos, dos.pcs[pc], run_args, keys)
        return run.code, run.output

    def on_windows(pc, run_args, keys):
        return windows_run(options, dos.program_path, dos.pcs[pc], run_args, keys)

    def on_dos(pc, run_args, keys):
        run = dos.run(pc, run_args, keys)
        return run.code, run.output

    systems = {"OFFICE": on_linux, "HOME": on_windows, "DOSPC": on_dos}
    kept = {pc: set(dos.names(pc)) for pc in systems}

    def hop(pc, keys, offers, deleted=()):
        name = "%s (hop %d)" % (pc, len(areas) + 1)
        code, output = systems[pc](pc, args, keys)
        expect(code == 0 and b"done." in output, "%s: the run must end with 0 (%d): %r" % (name, code, output))
        offered = re.findall(rb"\t(\S+) <-- DOS reports", output)
        expect(offered == offers, "%s: offered %s, not %s" % (name, offered, offers))
        after = dos.program()
        expect_saved_in_area(name, built, after)
        left = set(os.listdir(dos.stick)) - {"TWINLST.EXE", "TWINLST.OLD"}
        expect(not left, "%s: files were left on the stick: %s" % (name, left))
        kept[pc] -= set(deleted)
        for other in systems:
            expect(set(dos.names(other)) == kept[other], "%s: the files on %s are %s, not %s"
                   % (name, other, sorted(dos.names(other)), sorted(kept[other])))
        areas.append(dosbox_suite.comparable_area(after))

    def delete(pc, path):
        os.remove(os.path.join(dos.pcs[pc], *path.split("\\")))
        kept[pc].discard(path)

    areas = []
    for pc in ("OFFICE", "HOME", "DOSPC"):
        hop(pc, "y", [])
    expect(areas[0] == areas[1] == areas[2], "the same tree saved on Linux, Windows and DOS differs")
    # Deleted at the office: offered at home, then on the DOS PC, each deleting it.
    delete("OFFICE", "WORK\\OLD.TXT")
    hop("OFFICE", "y", [])
    hop("HOME", "yy", [b"OLD.TXT"], ["WORK\\OLD.TXT"])
    # Deleted on the DOS PC before its run: offered at the office, then at home.
    delete("DOSPC", "WORK\\DRAFT\\A.TXT")
    hop("DOSPC", "yy", [b"OLD.TXT"], ["WORK\\OLD.TXT"])
    hop("OFFICE", "yy", [b"A.TXT"], ["WORK\\DRAFT\\A.TXT"])
    hop("HOME", "yy", [b"A.TXT"], ["WORK\\DRAFT\\A.TXT"])
    hop("DOSPC", "y", [])
    expect(areas[6] == areas[7] == areas[8], "the same tree again saved on Linux, Windows and DOS differs")
    # Each system reads the selection the file carries, and an unconfirmed run leaves the file alone.
    for pc, run in systems.items():
        before = dos.program()
        code, output = run(pc, ["C:"], "n")
        expect(code == 1 and carried in output, "%s: the carried exclude was not read: %r" % (pc, output))
        expect(dos.program() == before, "%s: an unconfirmed run changed the file" % pc)


def scenario_lock_both(work, options):
    """One TWINLST.EXE, the Windows program's own file under Wine and the
    Linux program's list file (TWINLST_LIST_FILE): while a run of either
    waits at its confirmation, a run of the other ends with 2, the file in
    use; once the first run has ended, the other runs."""
    linux_exe = linux_program(options)
    s = Scenario(work, options)
    root = s.add_pc("PC", ["README.TXT"])
    env = {k: v for k, v in os.environ.items() if not k.startswith("TWINLST_")}
    env.update(HOME=work, TWINLST_DRIVE_C=root, TWINLST_LIST_FILE=s.program)
    linux = [linux_exe, "C:", "/N1"]

    def linux_run(keys):
        done = subprocess.run(linux, input=keys.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env, cwd=root, timeout=RUN_TIMEOUT)
        return done.returncode, done.stdout

    before = open(s.program, "rb").read()
    first = s.start("PC", ["C:", "/N1"], b"Okay to begin ?")
    try:
        code, output = linux_run("y")
        expect(code == 2 and (b"The list file " + s.program.encode() + b" is in use by another run. Cancelled.")
               in output, "the Linux run must be refused while the Windows run holds the file: %d %r"
               % (code, output))
    finally:
        first.communicate(b"n", timeout=RUN_TIMEOUT)
    first = shown_until(subprocess.Popen(linux, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env, cwd=root), b"Okay to begin ?")
    try:
        code, output = s.run("PC", ["C:", "/N1"], "y")
        expect(code == 2 and b"is in use by another run. Cancelled." in output,
               "the Windows run must be refused while the Linux run holds the file: %d %r" % (code, output))
    finally:
        first.communicate(b"n", timeout=RUN_TIMEOUT)
    expect(open(s.program, "rb").read() == before, "a refused or unconfirmed run changed the file")
    code, output = linux_run("y")
    expect(code == 0, "the Linux run must go on once the Windows run has ended: %d %r" % (code, output))
    code, output = s.run("PC", ["C:", "/N1"], "y")
    expect(code == 0, "the Windows run must go on once the Linux run has ended: %d %r" % (code, output))


def scenario_long_names_both(work, options):
    """Long names, NFC and NFD ones among them, walked by the Linux program
    and by the Windows program over the same folder: the same DOS names and
    the same list area (the PC's identity aside)."""
    dosbox_suite = dos_harness()
    linux_exe = linux_program(options)
    s = Scenario(work, options, program_in="WINDOWS")
    s.add_pc("PC", ["Downloads\\setup-tool-2.4.deb", "Documents\\caf\u00e9.txt", "Documents\\Old\\cafe\u0301.txt",
                    "My Pictures\\holiday photo.jpeg", "readme.txt", ".config\\settings.json", "KEEP.TXT",
                    "Stra\u00dfe\\\u00dcbersicht.md", "a.b.c", "Long Name.text\\"])
    stick = os.path.join(work, "STICK")
    os.makedirs(stick)
    carrier = os.path.join(stick, "TWINLST.EXE")
    shutil.copyfile(s.program, carrier)
    env = {k: v for k, v in os.environ.items() if not k.startswith("TWINLST_")}
    env.update(HOME=work, TWINLST_DRIVE_C=os.path.join(work, "PC"), TWINLST_LIST_FILE=carrier)
    linux = subprocess.run([linux_exe, "/N1", "C:"], input=b"y", stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           env=env, cwd=work, timeout=RUN_TIMEOUT)
    expect(linux.returncode == 0, "the Linux run must end with 0: %r" % linux.stdout)
    code, output = s.run("PC", ["/N1", "C:"], "y")
    expect(code == 0, "the Windows run must end with 0: %r" % output)
    with open(carrier, "rb") as f:
        on_linux = f.read()
    with open(s.program, "rb") as f:
        on_windows = f.read()
    expect(records(on_linux) == records(on_windows), "the record streams differ\nLinux:   %r\nWindows: %r"
           % (records(on_linux), records(on_windows)))
    expect(dosbox_suite.comparable_area(on_linux) == dosbox_suite.comparable_area(on_windows),
           "the list areas differ beyond the PC's identity")
    stored = records(on_windows)
    expect(stored.count((b"f", b"CR96DD45.TXT")) == 2 and (b"f", b"README.TXT") in stored,
           "the NFC and the NFD name must have one DOS name: %r" % stored)


def scenario_letter_case(work, options):
    """One joined TWINLST.EXE between a Linux PC (its list in the file through TWINLST_LIST_FILE) and
    a Windows PC whose copies of the same long-named files and folders differ in letter case alone,
    as copying between them leaves them (Windows keeps one file whatever the case of its name):
    neither offers them; the one file only the Windows PC has is offered there, and the Linux PC,
    after that PC's save, offers nothing."""
    linux_exe = linux_program(options)
    s = Scenario(work, options)
    s.add_pc("OFFICE", ["Report Final.docx", "My Folder\\Notes Long Name.txt", "README.TXT"])
    s.add_pc("HOME", ["report final.docx", "my folder\\notes long name.txt", "readme.txt", "Old Plan.docx"])
    stick = os.path.join(work, "STICK")
    os.makedirs(stick)
    carrier = os.path.join(stick, "TWINLST.EXE")
    shutil.copyfile(s.program, carrier)

    def on_linux(keys):
        env = {k: v for k, v in os.environ.items() if not k.startswith("TWINLST_")}
        # The home trash, where a yes moves a file, is the run's own too.
        env.update(HOME=work, XDG_DATA_HOME=os.path.join(work, ".local", "share"),
                   TWINLST_DRIVE_C=os.path.join(work, "OFFICE"), TWINLST_LIST_FILE=carrier)
        done = subprocess.run([linux_exe, "C:"], input=keys.encode(), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env, cwd=work, timeout=RUN_TIMEOUT)
        return done.returncode, done.stdout

    def on_windows(keys):
        return windows_run(options, carrier, os.path.join(work, "HOME"), ["C:"], keys)

    for name, run, keys, offers in (("Linux", on_linux, "y", []), ("Windows", on_windows, "ynnn", [b"OGGSQ7L9.DOC"]),
                                    ("Linux again", on_linux, "y", [])):
        code, output = run(keys)
        expect(code == 0 and b"done." in output, "%s: the run must end with 0 (%d): %r" % (name, code, output))
        offered = re.findall(rb"\t(\S+) <-- DOS reports", output)
        expect(offered == offers, "%s: offered %s, not %s: %r" % (name, offered, offers, output))
        expect(b"Not found on other PC" not in output, "%s: a folder was not found: %r" % (name, output))
    expect(s.names("HOME") == sorted(["Old Plan.docx", "readme.txt", "report final.docx",
                                      "my folder\\notes long name.txt"]), "home's files changed: %s" % s.names("HOME"))
    stored = records(open(carrier, "rb").read())
    expect((b"f", b"RH88JR5F.DOC") in stored and (b"d", b"C:\\METH430I\\") in stored,
           "the names differing in case alone have one alias: %r" % stored)


def scenario_long_names_dos(work, options):
    """One joined TWINLST.EXE taken by turns to a DOS PC (in DOSBox, over a disk image filled by
    mcopy, which gives the long names the short names Windows and Linux give them), a Linux PC (the
    Linux program, its list in the file through TWINLST_LIST_FILE) and a Windows PC (under Wine),
    each holding the same long names, an 8.3 name with a letter of the code page and a long-named
    folder: no system offers a file the PC before it has, in whatever form that one keeps its name;
    a long-named file deleted at the DOS PC is offered at the Windows PC and at the Linux PC; one
    deleted at the Windows PC is offered at the DOS PC; and between two Windows PCs a long name
    deleted at one is offered at the other, while names differing in letter case alone are not."""
    dosbox_suite = dos_harness()
    mtools = dosbox_suite.mtools
    linux_exe = linux_program(options)
    expect(shutil.which("mformat") is not None and shutil.which("mcopy") is not None, "mtools is not installed")
    dos = dosbox_suite.DosSide(os.path.join(work, "dos"), os.path.join(options.build, "TWINLST.EXE"), True)
    dos.linux_exe = linux_exe
    shared = ["My Letter.docx", "archive.tar.gz", "caf\u00e9.txt", "README.TXT",
              "My Folder\\Notes long name.txt", "My Folder\\PLAN.TXT"]
    pcs = {pc: os.path.join(work, pc) for pc in ("LINUX", "WINDOWS", "FILLED")}
    for root in pcs.values():
        dosbox_suite.write_tree(root, shared)
    image = os.path.join(dos.work, "DOSPC.IMG")
    dosbox_suite.copy_to_image(image, pcs.pop("FILLED"))
    pcs["DOSPC"] = image
    dos.pcs["DOSPC"] = image

    def on_linux(pc, args, keys):
        run = dosbox_suite.linux_run_on_list_file(dos, pcs[pc], args, keys)
        return run.code, run.output

    def on_windows(pc, args, keys):
        return windows_run(options, dos.program_path, pcs[pc], args, keys)

    def on_dos(pc, args, keys):
        run = dos.run(pc, args, keys)
        return run.code, run.output

    systems = {"LINUX": on_linux, "WINDOWS": on_windows, "WINDOWS2": on_windows, "DOSPC": on_dos}

    def hop(pc, keys, offers, args=("C:",)):
        name = "%s (hop %d)" % (pc, len(hops) + 1)
        hops.append(name)
        code, output = systems[pc](pc, list(args), keys)
        shown = output.decode("latin-1")
        saved = "/N2" not in args
        expect(code == 0 and (b"done." in output) == saved,
               "%s: the run must end with 0 (%d)\n%s" % (name, code, shown))
        expect(b"Pass 1 out of 2: Comparing file lists..." in output or len(hops) == 1,
               "%s: pass 1 did not compare\n%s" % (name, shown))
        offered = re.findall(rb"\t(\S+) <-- DOS reports", output)
        expect(offered == offers, "%s: offered %s, not %s\n%s" % (name, offered, offers, shown))
        expect(b"Not found on other PC" not in output, "%s: a folder was not found\n%s" % (name, shown))
        expect(b"not offered" not in output, "%s: names were passed over as not to be told\n%s" % (name, shown))
        return output

    def names(pc):
        if pc == "DOSPC":  # mdir shows the names in UTF-8
            return [n.encode("latin-1").decode() for n in dosbox_suite.image_names(image)]
        return dosbox_suite.host_names(pcs[pc])

    def delete(pc, path):
        if pc == "DOSPC":
            mtools("mdel", "-i", image, "::/" + path.replace("\\", "/"))
        else:
            os.remove(os.path.join(pcs[pc], *path.split("\\")))

    hops = []
    # The same files on each: nothing offered, against the list of each other system.
    hop("LINUX", "y", [])
    hop("DOSPC", "y", [])       # against Linux's list
    hop("WINDOWS", "y", [])     # against DOS's list
    hop("DOSPC", "y", [])       # against Windows's list
    hop("LINUX", "y", [])       # against DOS's list
    # My Letter.docx deleted at the DOS PC: offered at the Windows PC (a run without pass 2, so that
    # the DOS PC's list stays) and at the Linux PC, each deleting it.
    delete("DOSPC", "My Letter.docx")
    hop("DOSPC", "y", [])
    output = hop("WINDOWS", "yy", [b"MU4JUKN0.DOC"], ("C:", "/N2"))
    expect(b"Host name: My Letter.docx" in output, "the long name is not shown:\n%s" % output.decode("latin-1"))
    expect(dosbox_suite.stored_system(dos.program())[0] == b"DOS", "a run without pass 2 saved the list")
    hop("LINUX", "yy", [b"MU4JUKN0.DOC"])
    # archive.tar.gz deleted at the Windows PC: offered at the DOS PC under its short name, then at
    # the Linux PC against the DOS PC's list.
    delete("WINDOWS", "archive.tar.gz")
    hop("WINDOWS", "y", [])
    hop("DOSPC", "yy", [b"ARCHIV~1.GZ"])
    hop("LINUX", "yy", [b"AJT6244L.GZ"])
    left = ["My Folder\\Notes long name.txt", "My Folder\\PLAN.TXT", "README.TXT", "caf\u00e9.txt"]
    for pc in ("LINUX", "WINDOWS", "DOSPC"):
        # mtools keeps café.txt as the 8.3 name CAFÉ.TXT and shows it with its ASCII letters in lower case.
        expect([n.upper() for n in names(pc)] == [n.upper() for n in left],
               "the files on %s are %s, not %s" % (pc, names(pc), left))
    # A second Windows PC holding the same files, with names differing in letter case alone: the
    # long-named file deleted at the first one is offered there, no other.
    pcs["WINDOWS2"] = os.path.join(work, "WINDOWS2")
    dosbox_suite.write_tree(pcs["WINDOWS2"], ["my folder\\notes long name.txt", "my folder\\plan.txt",
                                               "readme.txt", "CAF\u00c9.TXT"])
    delete("WINDOWS", "My Folder\\Notes long name.txt")
    hop("WINDOWS", "y", [])
    hop("WINDOWS2", "yy", [b"NCENK2QT.TXT"])
    expect(names("WINDOWS2") == ["CAF\u00c9.TXT", "my folder\\plan.txt", "readme.txt"],
           "the wrong files are gone on the second Windows PC: %s" % names("WINDOWS2"))
    left = set(os.listdir(dos.stick)) - {"TWINLST.EXE", "TWINLST.OLD"}
    expect(not left, "files were left on the stick: %s" % left)


def scenario_large_list(work, options):
    """The list of 100,000 files in 5,000 folders, saved by the Linux program
    into a joined TWINLST.EXE (TWINLST_LIST_FILE names it), goes on behind
    the file's last byte; the Windows program in that file reads it whole at
    its start: against a small tree of the list's last folder and one file
    more (/N2: nothing saved), pass 1 offers exactly that file."""
    linux_exe = linux_program(options)
    stick = os.path.join(work, "STICK")
    os.makedirs(stick)
    program = os.path.join(stick, "TWINLST.EXE")
    shutil.copyfile(os.path.join(options.build, "TWINLST.EXE"), program)
    with open(program, "rb") as f:
        built = f.read()
    office = os.path.join(work, "OFFICE")
    dosbox_suite.write_empty_folders(office, 5000)
    env = {k: v for k, v in os.environ.items() if not k.startswith("TWINLST_")}
    env.update(HOME=work, TWINLST_DRIVE_C=office, TWINLST_LIST_FILE=program)
    done = subprocess.run([linux_exe, "/N1", "C:"], input=b"y", stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env, cwd=work, timeout=RUN_TIMEOUT, check=False)
    expect(done.returncode == 0 and b"done." in done.stdout, "the Linux save must end with 0: %r" % done.stdout[-2000:])
    with open(program, "rb") as f:
        saved = f.read()
    expect(len(saved) > len(built) + 1000000, "the list did not go on behind the file (%d bytes)" % len(saved))
    expect(records(saved) == [], "a build without the continuation must read no list")
    home = os.path.join(work, "HOME")
    last = os.path.join(home, "D04999")
    os.makedirs(last)
    for name in ["F%05d.TXT" % n for n in range(20)] + ["EXTRA.TXT"]:
        with open(os.path.join(last, name), "wb") as f:
            f.write(b"x")
    code, output = windows_run(options, program, home, ["/N2", "C:"], "y")
    expect(code == 0, "the Windows run must end with 0 (%d): %r" % (code, output[-2000:]))
    offered = re.findall(rb"\t(\S+) <-- DOS reports", output)
    expect(offered == [b"EXTRA.TXT"], "offered %s, not EXTRA.TXT: %r" % (offered, output[-2000:]))
    expect(b"Not found on other PC" not in output, "D04999 must be found in the list: %r" % output[-2000:])
    with open(program, "rb") as f:
        expect(f.read() == saved, "the /N2 run changed the program file")


def scenario_answer_lines(work, options):
    """Answers from a pipe one a line, the lines ended by CR LF."""
    s = Scenario(work, options)
    s.add_pc("OFFICE", ["README.TXT"])
    s.add_pc("HOME", ["README.TXT", "A.TXT", "B.TXT"])
    code, output = s.run("OFFICE", ["C:"], "y\r\n")
    expect(code == 0, "the office run must end with 0: %r" % output)
    code, output = s.run("HOME", ["C:"], "y\r\ny\r\nn\r\n")
    expect(code == 0, "the home run must end with 0: %r" % output)
    expect(output.count(said_of_a_yes(options)) == 1 and output.count(b"*** NOT deleted ***") == 1,
           "A.TXT must be deleted and B.TXT kept: %r" % output)
    expect("A.TXT" not in s.names("HOME") and "B.TXT" in s.names("HOME"), "the wrong file is gone")


# ---------------------------------------------------------------- the Recycle Bin

NO_TRASH_QUESTION = b"No trash can take this file: delete it for good ? (y=yes, else no)"


def need_the_move(options):
    """Skipped unless the dialogue of this build moves a file answered y to the trash."""
    if not moves_to_the_trash(options):
        raise Skipped("the dialogue of this build deletes a file answered y for good")


def trash_entries(trash):
    """The names in the trash's files/ and info/ folders."""
    return {part: sorted(os.listdir(os.path.join(trash, part))) if os.path.isdir(os.path.join(trash, part)) else []
            for part in ("files", "info")}


def trash_info(trash, name):
    """The original path and the deletion date that info/<name>.trashinfo gives."""
    with open(os.path.join(trash, "info", name + ".trashinfo"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    expect(lines and lines[0] == "[Trash Info]", "%s.trashinfo has no [Trash Info] header: %r" % (name, lines))
    keys = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
    return urllib.parse.unquote(keys.get("Path", "")), keys.get("DeletionDate", "")


def scenario_trash(work, options):
    """A y under Wine moves the file to the Recycle Bin, which is the
    freedesktop.org trash of the Wine user's home ($XDG_DATA_HOME/Trash, the
    scenario's own): the file, a read-only one too with its bit, leaves its
    folder for the trash's files/ with its bytes, and info/<name>.trashinfo
    names where it stood and when it went; the file answered n stays."""
    need_the_move(options)
    s = Scenario(work, options)
    s.add_pc("OFFICE", ["README.TXT"])
    home = s.add_pc("HOME", ["README.TXT", "KEEP.TXT", "NOTES.TXT", "OLD.TXT"])
    os.chmod(os.path.join(home, "OLD.TXT"), 0o444)
    data = os.path.join(work, "DATA")  # as a home's .local/share, there before the trash
    os.makedirs(data)
    trash = os.path.join(data, "Trash")
    code, output = s.run("OFFICE", ["C:"], "y")
    expect(code == 0, "the office run must end with 0: %r" % output)
    code, output, _ = s.run_raw("HOME", ["C:"], "y" "n" "y" "y", {"XDG_DATA_HOME": data})
    output = output.replace(b"\r\n", b"\n")
    expect(code == 0, "the home run must end with 0: %r" % output)
    expect(output.count(b" --> Moved to the trash.") == 2 and output.count(b"*** NOT deleted ***") == 1 and
           NO_TRASH_QUESTION not in output and b"Deleted." not in output,
           "NOTES.TXT and OLD.TXT must go to the trash, KEEP.TXT stay: %r" % output)
    expect(s.names("HOME") == ["KEEP.TXT", "README.TXT"], "the wrong files left HOME: %s" % s.names("HOME"))
    expect(trash_entries(trash) == {"files": ["NOTES.TXT", "OLD.TXT"],
                                    "info": ["NOTES.TXT.trashinfo", "OLD.TXT.trashinfo"]},
           "the trash holds %s" % trash_entries(trash))
    for name in ("NOTES.TXT", "OLD.TXT"):
        with open(os.path.join(trash, "files", name), "rb") as f:
            expect(f.read() == b"x", "%s lost its bytes in the trash" % name)
        path, date = trash_info(trash, name)
        expect(os.path.realpath(path) == os.path.realpath(os.path.join(home, name)),
               "%s.trashinfo names %r, not where it stood" % (name, path))
        expect(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", date), "%s.trashinfo has no deletion date" % name)
    modes = {name: os.stat(os.path.join(trash, "files", name)).st_mode & 0o222 for name in ("NOTES.TXT", "OLD.TXT")}
    expect(modes["OLD.TXT"] == 0 and modes["NOTES.TXT"] != 0, "only OLD.TXT is read-only in the trash: %s" % modes)


def scenario_no_trash(work, options):
    """Under Wine a trash that cannot take the file (its files/ folder is a
    file here, so that every move into it fails, as on a full disk): a y asks
    whether to delete the file for good, with nothing moved and nothing
    deleted before the answer; a no keeps the file, a y deletes it, a
    read-only one too."""
    need_the_move(options)
    s = Scenario(work, options)
    s.add_pc("OFFICE", ["README.TXT"])
    home = s.add_pc("HOME", ["README.TXT", "NOTES.TXT", "OLD.TXT"])
    os.chmod(os.path.join(home, "OLD.TXT"), 0o444)
    data = os.path.join(work, "DATA")
    trash = os.path.join(data, "Trash")
    os.makedirs(os.path.join(trash, "info"))
    with open(os.path.join(trash, "files"), "wb") as f:
        f.write(b"no folder")
    code, output = s.run("OFFICE", ["C:"], "y")
    expect(code == 0, "the office run must end with 0: %r" % output)
    code, output, _ = s.run_raw("HOME", ["C:"], "y" "y" "n" "y" "y", {"XDG_DATA_HOME": data})
    output = output.replace(b"\r\n", b"\n")
    expect(code == 0, "the home run must end with 0: %r" % output)
    expect(output.count(NO_TRASH_QUESTION) == 2 and output.count(b"*** NOT deleted ***") == 1 and
           output.count(b" --> Deleted.") == 1 and b"Moved to the trash." not in output,
           "each y must ask, NOTES.TXT be kept and OLD.TXT deleted: %r" % output)
    expect(s.names("HOME") == ["NOTES.TXT", "README.TXT"], "the wrong files left HOME: %s" % s.names("HOME"))
    expect(trash_entries(trash)["info"] == [], "the trash's info/ holds %s" % trash_entries(trash))


SCENARIOS = {
    "prefix": scenario_prefix,
    "prefix_removed": scenario_prefix_removed,
    "unit": scenario_unit,
    "build": scenario_build,
    "usage": scenario_usage,
    "line_ends": scenario_line_ends,
    "plain_paths": scenario_plain_paths,
    "terminal": scenario_terminal,
    "listing": scenario_listing,
    "round_trip": scenario_round_trip,
    "lock": scenario_lock,
    "program_inside": scenario_program_inside,
    "aside": scenario_aside,
    "link": scenario_link,
    "copy_left": scenario_copy_left,
    "same_pc": scenario_same_pc,
    "named_drive": scenario_named_drive,
    "long_names": scenario_long_names,
    "answer_lines": scenario_answer_lines,
    "list_file": scenario_list_file,
    "one_file": scenario_one_file,
    "join": scenario_join,
    "three_systems": scenario_three_systems,
    "long_names_both": scenario_long_names_both,
    "letter_case": scenario_letter_case,
    "long_names_dos": scenario_long_names_dos,
    "lock_both": scenario_lock_both,
    "trash": scenario_trash,
    "no_trash": scenario_no_trash,
    "large_list": scenario_large_list,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the Windows build folder (cmake --preset windows)")
    parser.add_argument("--prefix", required=True, help="the Wine prefix of this run")
    parser.add_argument("--dos-exe", help="the DOS program (cmake --preset dos), a list file of another build")
    parser.add_argument("--linux-exe", help="the Linux program, for the scenarios that run it too")
    parser.add_argument("scenarios", nargs="+", choices=sorted(SCENARIOS))
    options = parser.parse_args()
    options.prefix = os.path.abspath(options.prefix)
    options.build = os.path.abspath(options.build)
    if shutil.which("wine") is None:
        print("skipped: wine is not installed")
        return SKIP
    needed = [os.path.join(options.build, "TWINLST.EXE"), os.path.join(options.build, "twinlst_win32_tests.exe")]
    if any(not os.path.isfile(path) for path in needed):
        print("skipped: no Windows build in %s (cmake --preset windows && cmake --build --preset windows)"
              % options.build)
        return SKIP
    setup = {"prefix", "prefix_removed"}
    if not set(options.scenarios) & setup and not os.path.isdir(options.prefix):
        print("skipped: no Wine prefix in %s (the scenario prefix makes it)" % options.prefix)
        return SKIP
    failed = skipped = 0
    for name in options.scenarios:
        with tempfile.TemporaryDirectory(prefix="twinlst-wine-") as work:
            try:
                SCENARIOS[name](work, options)
                print("%s: passed" % name)
            except Skipped as e:
                print("%s: skipped: %s" % (name, e))
                skipped += 1
            except (Failure, subprocess.SubprocessError) as e:
                print("%s: FAILED: %s" % (name, e))
                failed += 1
    return 1 if failed else SKIP if skipped == len(options.scenarios) else 0


if __name__ == "__main__":
    sys.exit(main())
