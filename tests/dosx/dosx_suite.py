#!/usr/bin/env python3
"""The DOS program in DOSBox-X, for what DOSBox hides: DOSBox-X runs headless
under node (run_dosx.js, from the npm package `emulators`, its wasm
DOSBox-X), emulates the processor its configuration names, and gives each
disk image the volume serial number its boot sector holds (DOSBox gives
every drive 1234h).  Each scenario runs TWINLST.EXE there and checks what it
prints, its exit code and what it stores.

usage: dosx_suite.py --dos-exe TWINLST.EXE --packages FOLDER [SCENARIO...]

FOLDER holds node_modules/emulators (npm install --prefix FOLDER, with this
folder's package.json in FOLDER).  Exit code 0 when every scenario passed,
1 on a failure, 77 (skipped) when node, the package or the program is
missing.
"""

import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "dos"))
import fat12  # noqa: E402
from dosbox_suite import (OLD_DATE, Failure, Tree, expect, exit_code_lines, files, run_scenarios,  # noqa: E402
                          stored_identity, suite_options)

SESSION_TIMEOUT = 60  # seconds for one DOSBox-X session
TRIES = 3             # the wasm DOSBox-X crashes now and then: a session that fails is run again


class Run:
    def __init__(self, output, code):
        self.output = output
        self.code = code


class Machine:
    """A PC in DOSBox-X: its processor, its disk as C: (a hard disk image), and the stick as D:,
    the emulator's own folder, which holds the program file and the batch."""

    def __init__(self, work, options):
        self.work = work
        self.options = options
        self.stick = os.path.join(work, "stick")
        os.makedirs(self.stick)
        shutil.copyfile(options.dos_exe, os.path.join(self.stick, "TWINLST.EXE"))

    def program(self):
        with open(os.path.join(self.stick, "TWINLST.EXE"), "rb") as f:
            return f.read()

    def disk(self, tree, serial):
        """The PC's disk: the tree on a hard disk image with the volume serial number `serial`."""
        fat12.write_hard_disk_image(os.path.join(self.stick, "PC.IMG"), tree.entries,
                                    fat12.dos_date(*OLD_DATE[:3]), fat12.dos_time(*OLD_DATE[3:]), serial)

    def run(self, commands, cpu="386", keys=""):
        """Each DOS command line of `commands` in one session, with `keys` in KEYS.TXT; a Run of the
        output and the exit code of each."""
        batch = ["@ECHO OFF"]
        for i, line in enumerate(commands, 1):
            batch.append("%s > O%d.TXT" % (line, i))
            batch += exit_code_lines("R%d" % i)
        batch.append("ECHO done > DONE.TXT")
        with open(os.path.join(self.stick, "RUN.BAT"), "wb") as f:
            f.write(("\r\n".join(batch) + "\r\n").encode("ascii"))
        with open(os.path.join(self.stick, "KEYS.TXT"), "wb") as f:
            f.write(keys.encode("ascii"))
        disk = "imgmount c PC.IMG -t hdd\n" if os.path.exists(os.path.join(self.stick, "PC.IMG")) else ""
        conf = ("[sdl]\nautolock=false\n[cpu]\ncputype=%s\ncore=normal\n[autoexec]\nmount d .\n%sd:\nCALL RUN.BAT\n"
                % (cpu, disk))
        self.session(conf)
        return [Run(self.take("O%d.TXT" % i), int(self.take("R%d.TXT" % i).strip())) for i in range(1, len(commands) + 1)]

    def session(self, conf):
        """One DOSBox-X session over the stick, tried again when the emulator fails; the stick as
        the session left it."""
        failure = ""
        for _ in range(TRIES):
            folder = os.path.join(self.work, "session")
            shutil.copytree(self.stick, folder)
            with open(os.path.join(folder, "dosbox.conf"), "w") as f:
                f.write(conf)
            p = subprocess.run(["node", os.path.join(HERE, "run_dosx.js"), self.options.packages, folder,
                                str(SESSION_TIMEOUT)], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=SESSION_TIMEOUT + 60, check=False)
            if p.returncode == 0:
                os.remove(os.path.join(folder, "dosbox.conf"))
                os.remove(os.path.join(folder, "DONE.TXT"))
                shutil.rmtree(self.stick)
                os.rename(folder, self.stick)
                return
            failure = "exit code %d: %s" % (p.returncode, p.stdout[-300:].decode("latin-1"))
            shutil.rmtree(folder)
        raise Failure("DOSBox-X failed %d times, the last: %s" % (TRIES, failure))

    def take(self, name):
        """A file the batch wrote on the stick, CR LF read as LF; it is removed."""
        path = os.path.join(self.stick, name)
        with open(path, "rb") as f:
            data = f.read().replace(b"\r\n", b"\n")
        os.remove(path)
        return data


# ---------------------------------------------------------------- scenarios


def scenario_processor(work, options):
    """The entry code's processor check on the processors themselves: an 8086, an 80186 and a 286
    are refused with the line of its own and exit code 1 before anything else; a 386 goes on."""
    pc = Machine(work, options)
    pc.disk(Tree(files("README.TXT")), 0x1A2B3C4D)
    for cpu, refused in (("8086", True), ("80186", True), ("286", True), ("386", False)):
        r, = pc.run(["TWINLST C: < KEYS.TXT"], cpu=cpu, keys="n")
        if refused:
            expect(r.output == b"TWINLST needs a 386 or later.\n" and r.code == 1,
                   "an %s: %r, exit code %d" % (cpu, r.output, r.code))
        else:
            expect(b"Okay to begin ? (y=yes, else no): n\nCancelled by user.\n" in r.output and r.code == 1,
                   "a 386 is refused: %r, exit code %d" % (r.output, r.code))


def scenario_identity(work, options):
    """The PC's identity from the fixed disks' volume serial numbers: a run at the office stores
    one; the next run there, with the day's new file on the same disk, skips pass 1 as a list saved
    on this PC, and offers nothing; the home PC, whose disk has another serial, compares."""
    pc = Machine(work, options)
    office = files("README.TXT", "WORK\\PLAN.TXT")
    pc.disk(Tree(office), 0x1A2B3C4D)
    first, = pc.run(["TWINLST C: < KEYS.TXT"], keys="y")
    expect(first.code == 0 and b"done." in first.output, "the office run did not save:\n%s" % first.output)
    identity = stored_identity(pc.program())
    expect(identity is not None, "no identity was stored")
    pc.disk(Tree(office + files("WORK\\OFFER.DOC")), 0x1A2B3C4D)
    again, = pc.run(["TWINLST C: /N2 < KEYS.TXT"], keys="yn")
    expect(b"Pass 1 out of 2: (skipped: the list was saved on this PC)\n" in again.output
           and b"OFFER.DOC" not in again.output and again.code == 0,
           "the same PC again must skip pass 1:\n%s" % again.output.decode("latin-1"))
    pc.disk(Tree(files("README.TXT")), 0x5E6F7081)
    home, = pc.run(["TWINLST C: < KEYS.TXT"], keys="y")
    expect(b"Pass 1 out of 2: Comparing file lists...\n" in home.output and home.code == 0,
           "the other PC must compare:\n%s" % home.output.decode("latin-1"))
    expect(stored_identity(pc.program()) not in (None, identity), "the home PC stored the office's identity")


SCENARIOS = {
    "processor": scenario_processor,
    "identity": scenario_identity,
}


def main():
    options = suite_options("--packages")
    options.packages = os.path.abspath(options.packages)
    package = os.path.join(options.packages, "node_modules", "emulators", "package.json")
    return run_scenarios(SCENARIOS, options, (("node", shutil.which("node")),
                                              (options.dos_exe, os.path.isfile(options.dos_exe)),
                                              ("the npm package emulators in %s" % options.packages,
                                               os.path.isfile(package))),
                         "twinlst-dosx-")


if __name__ == "__main__":
    sys.exit(main())
