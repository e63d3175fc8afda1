#!/usr/bin/env python3
"""The DOS program in DOSBox: each scenario runs TWINLST.EXE over folders and
disk images it makes, with the keys redirected from an answer file, and runs
the Linux program (through a pipe, with the same keys) over a copy of the
same tree.  For every run the console output (CR LF read as LF), the exit
code and the stored list must be the same on both; each scenario also checks
what it is about.

usage: dosbox_suite.py --dos-exe TWINLST.EXE --linux-exe twinlst [SCENARIO...]

Exit code 0 when every scenario passed, 1 on a failure, 77 (skipped) when
dosbox or one of the two programs is missing.
"""

import argparse
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fat12  # noqa: E402

SKIP = 77
DOSBOX_TIMEOUT = 60            # seconds for one DOSBox run
LINUX_TIMEOUT = 60
MARKER = b"*NAMES"


def list_area_size():
    """The list area's size in bytes, marker included, as the program's own
    header names it."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "namelist", "namelist.h")
    with open(header, encoding="ascii") as f:
        found = re.search(r"constexpr int LIST_AREA_SIZE = (\d+);", f.read())
    if not found:
        raise SystemExit("LIST_AREA_SIZE not found in namelist/namelist.h")
    return int(found.group(1))


LIST_AREA_SIZE = list_area_size()
ARCHIVE, READ_ONLY, HIDDEN, SYSTEM = 0x20, 0x01, 0x02, 0x04
OLD_DATE = (2000, 1, 1, 12, 0, 0)  # every file of a tree: older than the program file

# ---------------------------------------------------------------- the program file


def marker_offset(program):
    first = program.find(MARKER)
    if first < 0 or program.find(MARKER, first + 1) >= 0:
        raise AssertionError("the list marker must occur exactly once")
    return first


def list_area(program):
    at = marker_offset(program)
    return program[at:at + LIST_AREA_SIZE]


EXTENSION_TAG = b"XLS\x01"
EXTENSION_ZEROS, EXTENSION_CLOSING = 4, 2


def stored_list(program):
    """The list the program file stores, L[0, n): the area as it stands, or, when the area holds the
    XLS block at index 7 (behind an empty stream), the marker, the area's bytes from the block's end
    H on and the extension's list bytes behind the program file's last byte.  The block's numbers
    (n, the extension's length e, its check) must agree with the file."""
    area = list_area(program)
    if area[6:7] != b"\0" or area[7:11] != EXTENSION_TAG:
        return area
    texts = area[11:11 + 64].split(b"\0")
    expect(len(texts) > 3 and texts[3] == b"", "the XLS block is not three texts: %r" % area[7:11 + 64])
    n, e, check = int(texts[0]), int(texts[1]), int(texts[2], 16)
    end = 11 + sum(len(text) + 1 for text in texts[:3]) + 1
    extension = program[len(program) - e:]
    in_extension = n - len(MARKER) - (LIST_AREA_SIZE - end)
    expect(0 < e < len(program) and in_extension + EXTENSION_ZEROS + EXTENSION_CLOSING == e,
           "the XLS block's numbers disagree: n %d, e %d, H %d" % (n, e, end))
    expect(extension[in_extension:in_extension + EXTENSION_ZEROS] == b"\0" * EXTENSION_ZEROS,
           "the extension's list bytes are not followed by zeros")
    acc = 0
    for b in extension[:-EXTENSION_CLOSING]:
        acc = check_add(acc, b)
    expect(acc == check, "the extension's check %04x is not the XLS block's %04x" % (acc, check))
    return area[:len(MARKER)] + area[end:] + extension[:in_extension]


IDENTITY = re.compile(rb"PCI\x01[\x80-\xff]{8}")
MACHINE = re.compile(rb"PCM\x01(?:[^\x00-\x1f\x7f]+\x00)*\x00")


def stored_block(program, block):
    """The block `block` (a pattern) behind the stored stream, or None."""
    area = stored_list(program)
    end = area.find(b"\0", 6)
    found = block.search(area, end) if end >= 0 else None
    return found.group(0) if found else None


def stored_identity(program):
    """The identity block behind the stored stream (tag and digest), or None."""
    return stored_block(program, IDENTITY)


SYSTEM_BLOCK = re.compile(rb"SYS\x01(?:[^\0]+\0)*\0")


def stored_system(program):
    """The texts of the SYS block behind the stored stream (the system that saved the list), or None."""
    found = stored_block(program, SYSTEM_BLOCK)
    return found[4:-1].split(b"\0")[:-1] if found else None


def comparable_area(program):
    """The stored list with its identity, SYS and machine blocks cut out and the zeros behind it
    left off: the identity and the machine are each PC's own, the two systems tell their PCs apart
    differently, and each names itself (so the lists' lengths differ, and so the XLS blocks of lists
    beyond the area)."""
    area = stored_list(program)
    for block in (IDENTITY, SYSTEM_BLOCK, MACHINE):
        end = area.find(b"\0", 6)
        found = block.search(area, end) if end >= 0 else None
        if found:
            area = area[:found.start()] + area[found.end():]
    return area.rstrip(b"\0")


def records(program):
    """The stored records as (type, text), for messages."""
    area = stored_list(program)
    end = area.find(b"\0", 6)
    stream = area[6:end if end >= 0 else len(area)]
    return re.findall(rb"([df])([^df]*)", stream)


def check_add(acc, byte):
    acc ^= byte << 8
    for _ in range(8):
        acc = ((acc << 1) ^ 0x1021 if acc & 0x8000 else acc << 1) & 0xFFFF
    return acc


def check_value(program):
    """The check over every byte but the area behind the marker and the check
    value itself, and the stored one."""
    at = marker_offset(program)
    acc = 0
    for b in program[:at + len(MARKER)] + program[at + LIST_AREA_SIZE + 2:]:
        acc = check_add(acc, b)
    stored = program[at + LIST_AREA_SIZE] | program[at + LIST_AREA_SIZE + 1] << 8
    return acc, stored


def elf_symbol(path, name):
    """The address of symbol `name` in the ELF file at `path` and the file
    offset of its section's start, with that section's address: (value,
    section address, section offset)."""
    with open(path, "rb") as f:
        elf = f.read()
    wide = elf[4] == 2
    shoff, = struct.unpack_from("<Q" if wide else "<I", elf, 0x28 if wide else 0x20)
    shentsize, shnum = struct.unpack_from("<HH", elf, 0x3A if wide else 0x2E)
    sections = []
    for i in range(shnum):
        at = shoff + i * shentsize
        if wide:
            _, kind, _, addr, offset, size, link, _, _, entsize = struct.unpack_from("<IIQQQQIIQQ", elf, at)
        else:
            _, kind, _, addr, offset, size, link, _, _, entsize = struct.unpack_from("<IIIIIIIIII", elf, at)
        sections.append((kind, addr, offset, size, link, entsize))
    for kind, _, offset, size, link, entsize in sections:
        if kind != 2:  # the symbol table
            continue
        strings = sections[link][2]
        for at in range(offset, offset + size, entsize):
            if wide:
                name_at, _, _, index, value, _ = struct.unpack_from("<IBBHQQ", elf, at)
            else:
                name_at, value, _, _, _, index = struct.unpack_from("<IIIBBH", elf, at)
            end = elf.index(b"\0", strings + name_at)
            if elf[strings + name_at:end] == name.encode() and 0 < index < len(sections):
                return value, sections[index][1], sections[index][2]
    raise AssertionError("no symbol %s in %s" % (name, path))

# ---------------------------------------------------------------- trees


class Tree:
    """A PC's files: (DOS path below the root, attribute byte, data); data None is a folder."""

    def __init__(self, entries):
        self.entries = list(entries)


def host_time():
    return time.mktime((*OLD_DATE, 0, 0, -1))


def write_empty_folders(root, count):
    """`count` folders D00000 on in the host folder `root`, each with 20 empty files F00000.TXT to
    F00019.TXT: a large list's tree, made faster than write_host_tree makes it."""
    for d in range(count):
        folder = os.path.join(root, "D%05d" % d)
        os.makedirs(folder)
        for n in range(20):
            os.close(os.open(os.path.join(folder, "F%05d.TXT" % n), os.O_WRONLY | os.O_CREAT, 0o644))


def write_host_tree(tree, root):
    """The tree as a host folder for the Linux program (and for a DOSBox folder mount)."""
    os.makedirs(root, exist_ok=True)
    folders = []
    for path, attrib, data in tree.entries:
        full = os.path.join(root, *path.split("\\"))
        if data is None:
            os.makedirs(full, exist_ok=True)
            folders.append(full)
            continue
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        if attrib != ARCHIVE:
            os.setxattr(full, "user.DOSATTRIB", b"0x%x" % (attrib & (HIDDEN | SYSTEM | ARCHIVE)))
        os.utime(full, (host_time(), host_time()))
        if attrib & READ_ONLY:
            os.chmod(full, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    for full in folders:
        os.utime(full, (host_time(), host_time()))


def host_names(root):
    out = []
    for folder, _, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        for name in files:
            out.append(name if rel == "." else "\\".join(rel.split(os.sep) + [name]))
    return sorted(out)

# ---------------------------------------------------------------- the two sides


class Run:
    def __init__(self, output, code):
        self.output = output
        self.code = code


class Side:
    """One program file and the PCs it visits, on DOS or on Linux.  The
    program file lies on the stick, or in the root of one PC's tree."""

    def __init__(self, work, program, image):
        self.work = work
        self.stick = os.path.join(work, "stick")
        os.makedirs(self.stick)
        self.program_path = os.path.join(self.stick, "TWINLST.EXE")
        shutil.copyfile(program, self.program_path)
        os.chmod(self.program_path, 0o755)
        self.image = image      # the trees as FAT images (DOS side only)
        self.pcs = {}
        self.program_pc = None  # the PC whose root holds the program file, None for the stick

    def add_pc(self, name, tree, program=None):
        """With `program` (an attribute byte), the program file as it stands moves into the tree's root."""
        if program is not None:
            tree = Tree(tree.entries + [("TWINLST.EXE", program, self.program())])
            os.remove(self.program_path)
        self.add_tree(name, tree)
        if program is not None:
            self.program_pc = name
            self.program_path = os.path.join(self.pcs[name], "TWINLST.EXE")

    def program(self):
        with open(self.program_path, "rb") as f:
            return f.read()

    def program_stem(self):
        """The program file's path as the program prints it, without its extension."""
        return os.path.splitext(self.program_path)[0].encode()

    def set_program(self, data):
        with open(self.program_path, "wb") as f:
            f.write(data)

    def stick_file(self, name):
        return os.path.join(self.stick, name)


def exit_code_lines(name):
    """Batch lines that write the exit code (0, 1 or 2) of the command before them into NAME.TXT
    (a redirection on an IF line would empty the file whether the test holds or not)."""
    return ["IF ERRORLEVEL 2 GOTO %s2" % name, "IF ERRORLEVEL 1 GOTO %s1" % name, "ECHO 0 > %s.TXT" % name,
            "GOTO %sE" % name, ":%s2" % name, "ECHO 2 > %s.TXT" % name, "GOTO %sE" % name, ":%s1" % name,
            "ECHO 1 > %s.TXT" % name, ":%sE" % name]


class DosSide(Side):
    def program(self):
        if self.program_pc is not None and self.image:
            return fat12.read_file(self.pcs[self.program_pc], "TWINLST.EXE")
        return Side.program(self)

    def program_stem(self):
        return b"C:\\TWINLST" if self.program_pc is not None else b"D:\\TWINLST"

    def add_tree(self, name, tree, serial=0x12345678):
        if self.image:
            path = os.path.join(self.work, name + ".IMG")
            fat12.write_image(path, tree.entries, fat12.dos_date(*OLD_DATE[:3]), fat12.dos_time(*OLD_DATE[3:]),
                              serial)
        else:
            path = os.path.join(self.work, name)
            write_host_tree(tree, path)
        self.pcs[name] = path

    def names(self, pc):
        path = self.pcs[pc]
        return fat12.read_names(path) if self.image else host_names(path)

    def run(self, pc, args, keys, mounts=()):
        program = "C:\\TWINLST.EXE" if self.program_pc is not None else "TWINLST.EXE"
        batch = ["@ECHO OFF", "%s %s < KEYS.TXT > OUT.TXT" % (program, " ".join(args))] + exit_code_lines("RC")
        with open(self.stick_file("KEYS.TXT"), "wb") as f:
            f.write(keys.encode("ascii"))
        for name in ("OUT.TXT", "RC.TXT"):
            if os.path.exists(self.stick_file(name)):
                os.remove(self.stick_file(name))
        self.dosbox(pc, batch, mounts)
        output = self.take_file("OUT.TXT")
        code = int(self.take_file("RC.TXT").strip())
        os.remove(self.stick_file("KEYS.TXT"))
        return Run(output, code)

    def dosbox(self, pc, batch, mounts=()):
        """Runs the lines of `batch` as RUN.BAT on the stick (D:, current) with the PC's tree as C:
        and each (letter, host folder) of `mounts`."""
        with open(self.stick_file("RUN.BAT"), "wb") as f:
            f.write(("\r\n".join(batch) + "\r\n").encode("ascii"))
        conf = os.path.join(self.work, "dosbox.conf")
        with open(conf, "w") as f:
            f.write("[sdl]\nfullscreen=false\n[cpu]\ncore=normal\ncycles=max\n[mixer]\nnosound=true\n")
        tree = self.pcs[pc]
        mount_c = "imgmount c %s -t floppy" % tree if self.image else "mount c %s" % tree
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=self.work)
        command = ["dosbox", "-noconsole", "-conf", conf, "-c", mount_c, "-c", "mount d %s" % self.stick]
        for letter, folder in mounts:
            command += ["-c", "mount %s %s" % (letter, folder)]
        command += ["-c", "d:", "-c", "CALL RUN.BAT", "-c", "exit"]
        subprocess.run(command, env=env, cwd=self.work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=DOSBOX_TIMEOUT, check=False)
        os.remove(self.stick_file("RUN.BAT"))

    def take_file(self, name):
        """A file the batch wrote on the stick, CR LF read as LF; it is removed."""
        with open(self.stick_file(name), "rb") as f:
            data = f.read().replace(b"\r\n", b"\n")
        os.remove(self.stick_file(name))
        return data

    def run_commands(self, pc, commands, mounts=()):
        """Runs each DOS command line of `commands` in one DOSBox session; a line that begins with
        "!" runs as it stands, every other one gives a Run of its output and exit code."""
        batch = ["@ECHO OFF"]
        captured = 0
        for line in commands:
            if line.startswith("!"):
                batch.append(line[1:])
                continue
            captured += 1
            batch.append("%s > O%d.TXT" % (line, captured))
            batch += exit_code_lines("R%d" % captured)
        self.dosbox(pc, batch, mounts)
        return [Run(self.take_file("O%d.TXT" % i), int(self.take_file("R%d.TXT" % i).strip()))
                for i in range(1, captured + 1)]


class LinuxSide(Side):
    def add_tree(self, name, tree):
        path = os.path.join(self.work, name)
        write_host_tree(tree, path)
        self.pcs[name] = path
        program = os.path.join(path, "TWINLST.EXE")
        if os.path.exists(program):  # executable, and as writable as DOS has it
            read_only = os.stat(program).st_mode & stat.S_IWUSR == 0
            os.chmod(program, 0o555 if read_only else 0o755)

    def names(self, pc):
        return host_names(self.pcs[pc])

    def run(self, pc, args, keys):
        env = {k: v for k, v in os.environ.items() if not k.startswith("TWINLST_DRIVE_")}
        env.update(HOME=self.work, XDG_DATA_HOME=os.path.join(self.work, ".local", "share"),
                   TWINLST_DRIVE_C=self.pcs[pc])
        p = subprocess.run([self.program_path] + args, input=keys.encode("ascii"), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, env=env, cwd=self.stick, timeout=LINUX_TIMEOUT, check=False)
        # The Linux program names the folder behind each drive before its prompt; DOS's drives are its own.
        # A yes moves the file to the trash there, where DOS deletes it: the file is gone from its folder alike.
        output = re.sub(rb"\nDrive [A-Z]: is [^\n]*", b"", p.stdout)
        # Pass 1's summary counts them as deleted there too.
        output = re.sub(rb"(\nPass 1: [^\n]*) moved to the trash", rb"\1 deleted", output)
        return Run(output.replace(b" --> Moved to the trash.\n", b" --> Deleted.\n"), p.returncode)

# ---------------------------------------------------------------- scenarios


class Failure(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise Failure(what)


class Scenario:
    """Both sides with the same trees; `run` runs a step on both and compares them."""

    def __init__(self, work, options, image=False):
        self.dos = DosSide(os.path.join(work, "dos"), options.dos_exe, image)
        self.linux = LinuxSide(os.path.join(work, "linux"), options.linux_exe, False)
        self.sides = (self.dos, self.linux)

    def add_pc(self, name, tree, program=None):
        for side in self.sides:
            side.add_pc(name, tree, program)

    def run(self, pc, args, keys, normalise=lambda text: text):
        dos = self.dos.run(pc, args, keys)
        linux = self.linux.run(pc, args, keys)
        step = "%s %s" % (pc, " ".join(args))
        # The program file's path is each system's own.
        dos.output = dos.output.replace(self.dos.program_stem(), b"PROGRAM")
        linux.output = linux.output.replace(self.linux.program_stem(), b"PROGRAM")
        if normalise(dos.output) != normalise(linux.output):
            raise Failure("%s: the console output differs\n--- DOS\n%s\n--- Linux\n%s" %
                          (step, dos.output.decode("latin-1"), linux.output.decode("latin-1")))
        expect(dos.code == linux.code, "%s: exit code %d on DOS, %d on Linux" % (step, dos.code, linux.code))
        expect(comparable_area(self.dos.program()) == comparable_area(self.linux.program()),
               "%s: the stored lists differ\nDOS:   %s\nLinux: %s" %
               (step, records(self.dos.program()), records(self.linux.program())))
        for pc_name in self.dos.pcs:
            expect(self.dos.names(pc_name) == self.linux.names(pc_name),
                   "%s: the files left on %s differ: %s / %s" %
                   (step, pc_name, self.dos.names(pc_name), self.linux.names(pc_name)))
        return dos


def files(*paths, attrib=ARCHIVE):
    return [(path, attrib, b"x") for path in paths]


def scenario_build(work, options):
    """The program file as built: marker once, the check value right behind the area, under 104 KB
    (the list area's 55000 bytes, the code and its constants)."""
    with open(options.dos_exe, "rb") as f:
        program = f.read()
    expect(program[:2] == b"MZ", "TWINLST.EXE has no EXE header")
    expect(len(program) < 104 * 1024, "TWINLST.EXE is %d bytes, not under 104 KB" % len(program))
    computed, stored = check_value(program)
    expect(computed == stored, "the stored check %04x is not the file's %04x" % (stored, computed))
    expect(list_area(program)[:7] == b"*NAMES*", "the list area is not as built")


def scenario_usage(work, options):
    """The usage text and the exit codes of the refusals and of a run that is not confirmed."""
    s = Scenario(work, options)
    s.add_pc("PC", Tree(files("README.TXT")))
    expect(b"Syntax: TWINLST" in s.run("PC", [], "").output, "no usage text without arguments")
    for args in (["/?"], ["/HELP"], ["/Q"]):
        expect(b"Syntax: TWINLST" in s.run("PC", args, "").output, "no usage text for %s" % args)
    r = s.run("PC", ["C:"], "n")
    expect(r.code == 1 and b"Cancelled by user." in r.output, "a no at the confirmation must cancel with 1")
    r = s.run("PC", ["C:"], "")
    expect(r.code == 1, "the end of input at the confirmation must cancel")
    r = s.run("PC", ["C:", "/N1", "/N2"], "y")
    expect(r.code == 0, "a confirmed run ends with 0")


def scenario_listing(work, options):
    """The listing of the include and exclude lists, the confirmation and a pass 2 that stores them."""
    s = Scenario(work, options)
    tree = Tree(files("README.TXT", "WORK\\PLAN.TXT", "WORK\\PLAN.BAK", "WORK\\OLD\\A.TXT", "GAMES\\B.TXT"))
    s.add_pc("PC", tree)
    s.add_pc("TWIN", tree)  # the other PC, which Linux tells from this one and DOSBox does not
    r = s.run("PC", ["c:\\work\\*.txt", "C:README", "/x", "C:\\WORK\\OLD\\", "/N1"], "Y")
    expect(b"Files included:\n\tC:\\WORK\\*.TXT\tC:*\\README.*" in r.output, "the include list is not listed")
    expect(b"Files EXcluded:\n\tC:\\WORK\\OLD\\*.*" in r.output, "the exclude list is not listed")
    expect(r.code == 0, "the run must end with 0")
    stored = records(s.dos.program())
    expect((b"f", b"PLAN.TXT") in stored and (b"f", b"PLAN.BAK") not in stored, "the wrong files were stored")
    # The list carried that selection: a run with another one lists both.
    r = s.run("TWIN", ["C:\\GAMES\\", "/N2"], "Y")
    expect(b"Other PC's files included:\n\tC:\\WORK\\*.TXT\tC:*\\README.*" in r.output
           and b"Other PC's files EXcluded:\n\tC:\\WORK\\OLD\\*.*" in r.output,
           "the other PC's selection is not listed")


def scenario_view(work, options):
    """/L shows the list the program file carries and touches nothing, on DOS as on Linux: its
    counts, the selection it carries, the names of one folder; a switch beside it is refused.  The
    system, the stamp, the identity and the bytes are each side's own."""
    s = Scenario(work, options)
    s.add_pc("PC", Tree(files("README.TXT", "WORK\\PLAN.TXT", "WORK\\OLD.TXT", "WORK\\OLD.BAK")))
    s.run("PC", ["C:", "/X", "*.BAK"], "y")
    before = (s.dos.program(), s.linux.program())
    own = lambda text: re.sub(rb"\n  (Saved on|Saved at|This PC|Room): [^\n]*", b"", text)
    r = s.run("PC", ["/L"], "", own)
    expect(r.code == 0, "/L must end with 0")
    expect(b"\n  Saved on:   DOS\n" in r.output and b"\n  Holds:      2 folders, 3 files\n" in r.output
           and re.search(rb"\n  Room:       [0-9,]+ of [0-9,]+ bytes used \([0-9]+%\)\n", r.output),
           "/L does not show the list's system, counts and room:\n%s" % r.output.decode("latin-1"))
    expect(b"\nFiles included when it was saved:\n\tC:*\\*.*\nFiles EXcluded when it was saved:\n"
           b"\t?:*\\*.BAK\nFolders left out:\n\t(none)\n" in r.output, "/L does not show the selection")
    r = s.run("PC", ["/l", "c:\\work\\"], "")
    expect(r.code == 0 and re.search(rb"\nC:\\WORK\\\n(\t(OLD|PLAN)\.TXT\n){2}2 files in 1 folder\.\n", r.output),
           "/L C:\\WORK\\ does not show the folder's names:\n%s" % r.output.decode("latin-1"))
    r = s.run("PC", ["/L", "C:", "/N2"], "")
    expect(r.code == 1 and b"Syntax: TWINLST" in r.output, "/L beside a switch and a name must show the usage")
    expect((s.dos.program(), s.linux.program()) == before, "/L changed a program file")


def round_trip_trees():
    office = Tree(files("README.TXT", "WORK\\PLAN.TXT", "WORK\\OLD.TXT") + [("EMPTY", 0, None)])
    home = Tree(files("README.TXT", "WORK\\PLAN.TXT", "NEW\\X.TXT")
                + files("WORK\\A.TXT", "WORK\\B.TXT", "WORK\\C.TXT", "WORK\\D.TXT", attrib=0)
                + files("NOTES.TXT", attrib=HIDDEN | SYSTEM | ARCHIVE))
    return office, home


def scenario_round_trip(work, options):
    """Two PCs, one program file: delete, keep, mark as updated, skip the rest of a directory."""
    s = Scenario(work, options, image=True)
    office, home = round_trip_trees()
    s.add_pc("OFFICE", office)
    s.add_pc("HOME", home)
    s.run("OFFICE", ["C:"], "y")
    # At home: NOTES.TXT is deleted; in WORK, A.TXT is kept and marked,
    # B.TXT kept, not marked and the rest of WORK skipped (C.TXT and D.TXT
    # are never offered); NEW\ is not on the office PC.
    r = s.run("HOME", ["C:"], "y" "y" "ny" "nny")
    expect(b"NOTES.TXT <-- DOS reports" in r.output and b"Deleted." in r.output, "NOTES.TXT was not deleted")
    expect(b"Marked." in r.output, "A.TXT was not marked")
    expect(b"C.TXT" not in r.output, "the rest of WORK was not skipped")
    expect(b"C:\\NEW\\ <-- Not found on other PC. Skipped." in r.output, "NEW\\ must be skipped")
    expect("NOTES.TXT" not in s.dos.names("HOME") and "WORK\\A.TXT" in s.dos.names("HOME"),
           "the wrong files are gone from HOME")
    # Back at the office: OLD.TXT is not at home; it is kept.
    r = s.run("OFFICE", ["C:"], "y" "n")
    expect(b"OLD.TXT <-- DOS reports" in r.output, "OLD.TXT must be offered back at the office")


def scenario_answer_lines(work, options):
    """Answers in an answer file one a line, with CR LF: the line ends only separate them, and
    exactly the files meant are deleted (read as answers, they would shift the rest)."""
    s = Scenario(work, options, image=True)
    s.add_pc("ONE", Tree(files("README.TXT")))
    s.add_pc("TWO", Tree(files("README.TXT", "A.TXT", "B.TXT") + files("C.TXT", attrib=0) + files("D.TXT")))
    s.run("ONE", ["C:"], "y\r\n")
    # A.TXT y; B.TXT n; C.TXT n, then y to the mark; D.TXT y.
    r = s.run("TWO", ["C:", "/N2"], "y\r\n" "y\r\n" "n\r\n" "n\r\n" "y\r\n" "y\r\n")
    expect(r.code == 0 and r.output.count(b"Deleted.") == 2 and b"Marked." in r.output,
           "the answers were not read one a line:\n%s" % r.output.decode("latin-1"))
    expect(s.dos.names("TWO") == ["B.TXT", "C.TXT", "README.TXT"], "the wrong files are gone: %s" % s.dos.names("TWO"))


def scenario_read_only(work, options):
    """A read-only file is described as such, and deleted after a yes."""
    s = Scenario(work, options, image=True)
    s.add_pc("ONE", Tree(files("README.TXT")))
    s.add_pc("TWO", Tree(files("README.TXT") + files("LOCKED.TXT", attrib=READ_ONLY | ARCHIVE)
                         + files("KEPT.TXT", attrib=READ_ONLY)))
    s.run("ONE", ["C:"], "y")
    r = s.run("TWO", ["C:", "/N2"], "y" "n" "n" "n" "y")
    expect(r.output.count(b"Read-only") == 2, "both read-only files must be described as such")
    expect(s.dos.names("TWO") == ["KEPT.TXT", "README.TXT"], "LOCKED.TXT must be deleted")


def scenario_survey(work, options):
    """A list that lacks most files here is questioned before the first offer: a no offers nothing
    and pass 2 saves as usual, a y goes on to the questions; an s at a question gives up the rest of
    the folder, and a line sums the answers up."""
    s = Scenario(work, options, image=True)
    s.add_pc("ONE", Tree(files("README.TXT", "WORK\\KEEP.TXT")))
    work_files = ["WORK\\F%02d.TXT" % n for n in range(1, 26)]
    s.add_pc("TWO", Tree(files("README.TXT") + files(*work_files, attrib=0)))
    s.run("ONE", ["C:"], "y")
    question = (b"\nThe other PC's list lacks 25 of the 26 files compared here:\n"
                b"\tis it the list you meant to bring? Go on ? (y=yes, else no): ")
    r = s.run("TWO", ["C:"], "yn")
    expect(question + b"n --> Nothing is offered: pass 1 ends here.\nPass 2 out of 2: " in r.output
           and b"Delete it" not in r.output and r.code == 0,
           "a no did not end pass 1 with nothing offered:\n%s" % r.output.decode("latin-1"))
    expect((b"f", b"F25.TXT") in records(s.dos.program()), "pass 2 did not save this PC's list")
    s.run("ONE", ["C:", "/N1"], "y")
    # F01.TXT y; F02.TXT n, then y to the mark; F03.TXT s, and no other file of WORK is asked about.
    r = s.run("TWO", ["C:", "/N2"], "yy" "y" "ny" "s")
    expect(question + b"y --> Going on.\n" in r.output
           and b"s *** NOT deleted ***\n\tRest of directory skipped.\n\n" in r.output
           and b"F04.TXT" not in r.output
           and b"\nPass 1: 3 files offered: 1 deleted, 1 marked as updated, 1 kept.\n" in r.output,
           "the offers did not go as answered:\n%s" % r.output.decode("latin-1"))
    expect("WORK\\F01.TXT" not in s.dos.names("TWO") and "WORK\\F03.TXT" in s.dos.names("TWO"),
           "the wrong files are gone: %s" % s.dos.names("TWO"))


OVERFLOW_FOLDERS, OVERFLOW_FILES = 100, 52000


def scenario_overflow(work, options):
    """A list larger than all the conventional memory DOSBox leaves free (52,000 files in 100
    folders, some 680 KB), so beyond the DOS program's room: pass 2 ends in the overflow message,
    1, the program file unchanged byte for byte.  (The Linux program holds this list.)  A DOS that
    refuses a growth below the room is scarce_memory's."""
    s = Scenario(work, options)
    s.add_pc("SMALL", Tree(files("README.TXT")))
    folders = ["MANY\\D%03d" % d for d in range(OVERFLOW_FOLDERS)]
    big = [("%s\\F%07d.TXT" % (folders[i % OVERFLOW_FOLDERS], i), ARCHIVE, b"") for i in range(OVERFLOW_FILES)]
    s.run("SMALL", ["C:"], "y")
    s.dos.add_pc("BIG", Tree(big))
    before = s.dos.program()
    with open(s.dos.stick_file("KEYS.TXT"), "wb") as f:
        f.write(b"y")
    memory, r = s.dos.run_commands("BIG", ["MEM", "TWINLST C: /N1 < KEYS.TXT"])
    free = re.search(rb"(\d+) Kb free conventional memory", memory.output)
    length = len(MARKER) + len(b"dC:\\") + len(b"dC:\\MANY\\") + sum(1 + len("C:\\%s\\" % f) for f in folders) \
        + 13 * OVERFLOW_FILES
    expect(free is not None and int(free.group(1)) * 1024 < length,
           "the list (%d bytes) is not larger than DOS's free memory: %r" % (length, memory.output))
    expect(b"Buffer Overflow. Please specify fewer files to include." in r.output and r.code == 1,
           "no overflow message, or not exit code 1:\n%s" % r.output[-300:].decode("latin-1"))
    expect(b"File list being saved" not in r.output, "the save began:\n%s" % r.output[-300:].decode("latin-1"))
    expect(s.dos.program() == before, "the program file changed")


CHECKSUM_LINE = re.compile(rb"CHECKSUM ERROR \(([0-9a-f]+):([0-9a-f]+)\)")


def scenario_checksum(work, options):
    """A program file changed in front of its area: CHECKSUM ERROR with both values, 2, nothing saved."""
    s = Scenario(work, options)
    s.add_pc("PC", Tree(files("README.TXT")))
    # A byte that nothing reads: the EXE header's unused last word, the ELF
    # header's padding.
    for side, offset in ((s.dos, 0x1E), (s.linux, 9)):
        program = bytearray(side.program())
        program[offset] ^= 0x5A
        side.set_program(bytes(program))
    before = s.dos.program()
    r = s.run("PC", ["C:"], "y", normalise=lambda text: CHECKSUM_LINE.sub(b"CHECKSUM ERROR (-:-)", text))
    found = CHECKSUM_LINE.search(r.output)
    expect(found is not None and r.code == 2, "no CHECKSUM ERROR, or not exit code 2")
    computed, stored = check_value(before)
    expect(found.group(1) == b"%x" % stored and found.group(2) == b"%x" % computed,
           "the CHECKSUM ERROR values are not the stored and the computed check")
    expect(s.dos.program() == before, "the program file changed")


def code_offset(side, options):
    """The file offset of the first byte of the pass 2 sink's code, which no
    step before the save's check runs."""
    symbol = "_Z12store_recordRK6Record"
    if isinstance(side, DosSide):  # its ELF file lies beside it
        value, _, _ = elf_symbol(os.path.join(os.path.dirname(options.dos_exe), "twinlst_dos_elf"), symbol)
        header = side.program()
        main_segment = (header[22] | header[23] << 8) * 16  # behind the list area's segment
        return 32 + main_segment + value
    value, address, offset = elf_symbol(options.linux_exe, symbol)
    return value - address + offset


def scenario_damaged(work, options):
    """A changed byte of the code, or of the texts: CHECKSUM ERROR before pass 1, 2, nothing saved
    (the DOS program keeps both behind its list area)."""
    for what in ("code", "text"):
        s = Scenario(os.path.join(work, what), options)
        s.add_pc("PC", Tree(files("README.TXT")))
        for side in s.sides:
            program = bytearray(side.program())
            at = code_offset(side, options) if what == "code" else program.find(b"Buffer Overflow")
            expect(at > 0, "no %s found in %s" % (what, side.program_path))
            program[at] ^= 0x01
            side.set_program(bytes(program))
        before = s.dos.program()
        r = s.run("PC", ["C:"], "y", normalise=lambda text: CHECKSUM_LINE.sub(b"CHECKSUM ERROR (-:-)", text))
        expect(CHECKSUM_LINE.search(r.output) is not None and r.code == 2,
               "a changed byte of the %s: no CHECKSUM ERROR, or not exit code 2:\n%s" % (what, r.output))
        expect(b"Pass 1" not in r.output, "a changed byte of the %s: pass 1 began" % what)
        expect(s.dos.program() == before, "a changed byte of the %s: the program file changed" % what)


def probe(side, options):
    """PROBE.EXE (built beside TWINLST.EXE) onto the stick."""
    shutil.copyfile(os.path.join(os.path.dirname(options.dos_exe), "PROBE.EXE"), side.stick_file("PROBE.EXE"))


def scenario_old_machines(work, options):
    """An 8086 or a 286, and DOS before 3.3, are refused with a line of their own and exit code 1
    before anything else; a 386 and DOS 3.3 go on (DOS only: the processor check is given each
    processor's flags by PROBE.EXE, DOSBox sets the DOS version)."""
    s = Scenario(work, options)
    s.dos.add_pc("PC", Tree(files("README.TXT")))
    probe(s.dos, options)
    with open(s.dos.stick_file("KEYS.TXT"), "wb") as f:
        f.write(b"n")
    runs = s.dos.run_commands("PC", ["PROBE CPU 8086", "PROBE CPU 286", "PROBE CPU 386", "!VER SET 3 20",
                                     "TWINLST C: < KEYS.TXT", "!VER SET 3 30", "TWINLST C: < KEYS.TXT"])
    cpu8086, cpu286, cpu386, dos32, dos33 = runs
    for cpu, r in (("8086", cpu8086), ("286", cpu286)):
        expect(r.output == b"TWINLST needs a 386 or later.\n" and r.code == 1,
               "an %s: %r, exit code %d" % (cpu, r.output, r.code))
    expect(cpu386.output == b"386 passes\n" and cpu386.code == 0, "a 386 is refused: %r" % cpu386.output)
    expect(dos32.output == b"TWINLST needs DOS 3.3 or later.\n" and dos32.code == 1,
           "DOS 3.2: %r, exit code %d" % (dos32.output, dos32.code))
    expect(b"Okay to begin ?" in dos33.output, "DOS 3.3 is refused: %r" % dos33.output)


def scenario_handlers(work, options):
    """What a real PC does that DOSBox does not, brought about by PROBE.EXE: a critical error is
    answered Fail, noted with DOS's error code of the failure, and the old handler comes back on the
    way out; Ctrl-Break (int 23h) cancels at
    the next ESC poll as ESC does, back in the start folder, exit code 1, with the answers typed
    or read from a file; a letter that shares its
    floppy drive with the letter using it (B: beside A:) is passed over, as DOS would ask for its
    diskette; a DOS function failing, brought about through the layer's int 21h entry, fails the
    service as its contract says, and the service works again once DOS's entry is back."""
    s = Scenario(work, options)
    s.dos.add_pc("PC", Tree(files("README.TXT")))
    probe(s.dos, options)
    os.makedirs(s.dos.stick_file("SUB"))
    with open(s.dos.stick_file("KEYS.TXT"), "wb") as f:
        f.write(b"y")
    critical, ctrl_break, folder, break_from_file, folder_again, shared, failing = s.dos.run_commands(
        "PC", ["PROBE CRITICAL", "PROBE BREAK SUB", "CD", "PROBE BREAK SUB < KEYS.TXT", "CD", "PROBE SHARED",
               "PROBE FAIL"])
    expect(critical.output == b"installed: yes\nanswer: 3\nnoted: 21\nrestored: yes\n", "int 24h: %r" % critical.output)
    # Ctrl-Break cancels whether the answers come from the keyboard or from a file.
    for r, where in ((ctrl_break, folder), (break_from_file, folder_again)):
        expect(r.output == b"after int 23h\n\nESC key pressed --> Cancelled.\n" and r.code == 1,
               "int 23h: %r, exit code %d" % (r.output, r.code))
        expect(where.output == b"D:\\\n", "the start folder was not put back: %r" % where.output)
    expect(shared.output == b"owner 4: passed over\nowner 3: selected\nowner 0: selected\n",
           "a letter sharing its drive: %r" % shared.output)
    expect(failing.output == b"create: -1 with the answer, 0 from DOS\n"
                             b"write: -1 with the answer, 1 from DOS\n"
                             b"free space: 15 with the answer, 0 from DOS\n" and failing.code == 0,
           "a DOS function failing: %r, exit code %d" % (failing.output, failing.code))
    expect(not os.path.exists(s.dos.stick_file("WRITTEN.TMP")), "the probe's file was left behind")


def scenario_list_memory(work, options):
    """The list memory beyond the area, in memory from DOS (PROBE LIST): grown keeping its front and
    back with zeros between, where its block lies and into a new one; every service over positions
    on either side of the area's end and of the block's 64 KB marks, moves that overlap both ways; a
    growth refused, nothing changed, when DOS has no memory or beyond the most it gives, which leaves
    pass 1's index its block; attached again, the area alone.  A second run finds as much memory
    free as the first, which ended with the list grown (DOS only)."""
    s = Scenario(work, options)
    s.dos.add_pc("PC", Tree(files("README.TXT")))
    probe(s.dos, options)
    first, second = s.dos.run_commands("PC", ["PROBE LIST", "PROBE LIST"])
    lines = first.output.decode("ascii").splitlines()
    expect(first.code == 0 and lines[-1:] == ["grown at the end: yes"]
           and all(line.endswith(": yes") for line in lines),
           "the list memory:\n%s" % first.output.decode("latin-1"))
    expect(second.output == first.output, "the second run differs (the block not given back?):\n%s"
           % second.output.decode("latin-1"))


def save_stores_only_the_area():
    """Whether the save stores no more list than the area holds (namelist/namelist.h's SAVE_ROOM), so
    that pass 2 ends a longer list in its overflow message."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "namelist", "namelist.h")
    with open(header, encoding="ascii") as f:
        found = re.search(r"constexpr ListPos SAVE_ROOM = (\w+);", f.read())
    return found is not None and found.group(1) == "LIST_AREA_SIZE"


LARGE_FILES, LARGE_FOLDERS, LARGE_TOP = 20000, 1000, 30


def large_tree(extra=0):
    """LARGE_FILES files of 8.3 names in LARGE_FOLDERS folders (the root, LARGE_TOP below it, the rest
    one level deeper), and `extra` files more (NEW00000.TXT on, in folders far apart): with its
    directory records about 290 KB of list.  The tree, the stored list's length, the extra files."""
    folders = [""]
    for i in range(1, LARGE_FOLDERS):
        if i <= LARGE_TOP:
            folders.append("D%03d" % i)
        else:
            folders.append("%s\\S%03d" % (folders[1 + (i - LARGE_TOP - 1) % LARGE_TOP], i))

    def inside(folder, name):
        return folder + "\\" + name if folder else name
    entries = [(folder, 0, None) for folder in folders[1:]]
    entries += [(inside(folders[k % LARGE_FOLDERS], "F%07d.TXT" % k), ARCHIVE, b"") for k in range(LARGE_FILES)]
    added = [inside(folders[k * 97 % LARGE_FOLDERS], "NEW%05d.TXT" % k) for k in range(extra)]
    entries += [(path, ARCHIVE, b"") for path in added]
    length = len(MARKER) + sum(1 + len("C:\\" + inside(folder, "")) for folder in folders) + 13 * (LARGE_FILES + extra)
    return Tree(entries), length, added


def scenario_large_round_trip(work, options):
    """A list far beyond the area: 20,000 files in 1,000 folders, about 290 KB, which the DOS program
    holds in memory from DOS.  Pass 2 stores every record (PROBE LISTED counts them in the list memory
    at the run's end, in the 560 KB a 640 KB PC leaves free with DOS loaded), as the Linux program
    does; saved, a twin PC with 10 files more is offered
    exactly those 10 in pass 1.  While the save stores the area alone, pass 2 ends such a list in the
    overflow message after its walk, exit code 1, the program file unchanged."""
    s = Scenario(work, options)
    office, length, _ = large_tree()
    home, _, added = large_tree(10)
    s.add_pc("OFFICE", office)
    s.add_pc("HOME", home)
    probe(s.dos, options)
    before = s.dos.program()
    r = s.run("OFFICE", ["/N1", "C:"], "y")
    with open(s.dos.stick_file("KEYS.TXT"), "wb") as f:
        f.write(b"y")
    # DOSBox leaves 632 KB free; LOADFIX takes 72 KB of them, so that the
    # run has what a 640 KB PC has with DOS and a few drivers loaded.
    memory, listed = s.dos.run_commands("OFFICE", ["LOADFIX -72 MEM", "LOADFIX -72 PROBE LISTED /N1 C: < KEYS.TXT"])
    free = re.search(rb"(\d+) Kb free conventional memory", memory.output)
    expect(free is not None and int(free.group(1)) <= 560, "not run in 560 KB: %r" % memory.output)
    _, notes = probe_notes(listed.output)
    wanted = "list %d bytes, %d directories, %d files" % (length, LARGE_FOLDERS, LARGE_FILES)
    expect(notes == [wanted], "pass 2's list in memory: %s, not %s" % (notes, wanted))
    if save_stores_only_the_area():
        expect(r.code == 1 and b"Buffer Overflow" in r.output and s.dos.program() == before,
               "no overflow, or the program file changed:\n%s" % r.output[-300:].decode("latin-1"))
        return
    expect(r.code == 0, "the list was not saved:\n%s" % r.output[-300:].decode("latin-1"))
    saved = records(s.dos.program())
    expect(len(s.dos.program()) > len(before) and len(saved) == LARGE_FOLDERS + LARGE_FILES,
           "DOS saved %d records, not %d, with an extension" % (len(saved), LARGE_FOLDERS + LARGE_FILES))
    r = s.run("HOME", ["C:"], "y")
    offered = re.findall(rb"\t(\S+) <-- DOS reports", r.output)
    # In the walk's order of the folders, each of the 10 once.
    expect(sorted(offered) == sorted(path.rsplit("\\", 1)[-1].encode() for path in added),
           "offered at home: %s" % offered)


def scenario_scarce_memory(work, options):
    """A PC whose DOS has too little memory for the list (PROBE SCARCE: no block of more than 5,095
    paragraphs, of which pass 1's index keeps 4,095): pass 2 grows the list beyond the area as far as
    DOS gives, then ends in the overflow message, exit code 1, the program file unchanged (DOS only)."""
    s = Scenario(work, options)
    s.dos.add_pc("PC", Tree([("W%02d\\F%07d.TXT" % (k % 100, k), ARCHIVE, b"") for k in range(6000)]))
    probe(s.dos, options)
    with open(s.dos.stick_file("KEYS.TXT"), "wb") as f:
        f.write(b"y")
    with open(s.dos.stick_file("PROBE.EXE"), "rb") as f:
        before = f.read()
    r, = s.dos.run_commands("PC", ["PROBE SCARCE 5095 /N1 C: < KEYS.TXT"])
    text, notes = probe_notes(r.output)
    stored = [int(found.group(1)) for found in map(re.compile(r"list (\d+) bytes").match, notes) if found]
    expect(r.code == 1 and b"Buffer Overflow. Please specify fewer files to include." in text,
           "no overflow, or not exit code 1:\n%s" % r.output[-300:].decode("latin-1"))
    expect(len(stored) == 1 and LIST_AREA_SIZE < stored[0] <= LIST_AREA_SIZE + 1000 * 16,
           "the list did not grow as far as DOS gives: %s" % notes)
    with open(s.dos.stick_file("PROBE.EXE"), "rb") as f:
        expect(f.read() == before, "the program file changed")


def scenario_ctrl_c(work, options):
    """Ctrl-C typed during the walk cancels the run as ESC does: the ESC message, exit code 1, the
    program file keeps its list, the start drive is current again (DOS only: keys typed at the
    keyboard, through the BIOS; the Linux program's ESC polls see no key through a pipe)."""
    s = Scenario(work, options)
    s.dos.add_pc("PC", Tree(files("README.TXT", "WORK\\PLAN.TXT")))
    probe(s.dos, options)
    before = s.dos.program()
    run, folder = s.dos.run_commands("PC", ["!PROBE KEYS", "TWINLST C:", "CD"])
    expect(run.output.endswith(b"\nESC key pressed --> Cancelled.\n") and run.code == 1,
           "no ESC message, or not exit code 1:\n%s" % run.output.decode("latin-1"))
    expect(b"Okay to begin ? (y=yes, else no): y" in run.output, "the y was not read:\n%s" % run.output)
    expect(s.dos.program() == before, "the program file changed")
    expect(folder.output == b"D:\\\n", "the start drive is not current: %r" % folder.output)


def probe_notes(output):
    """A run of the program through PROBE.EXE: its own output, and the notes the probe printed behind
    it, one a line behind "probe: "."""
    text, _, _ = output.partition(b"probe: ")
    notes = [line[7:].decode("ascii") for line in output.split(b"\n") if line.startswith(b"probe: ")]
    return text, notes


def in_order(notes, wanted):
    """True when the notes hold each of `wanted` in this order, with others between them."""
    rest = iter(notes)
    return all(any(note == w for note in rest) for w in wanted)


def root_attributes(image, name):
    """The attribute byte of the file `name` in the root folder of the image, None when it is gone."""
    disk = fat12.Disk(image)
    found = [attrib for entry, attrib, _, _ in disk.entries(disk.root) if entry == name]
    return found[0] if found else None


def scenario_keys(work, options):
    """Keys at the questions of pass 1: an extended key (0, then its scan code, which for Alt-2 is
    the code of y) is one key, a no; Enter shows nothing over the question; Ctrl-Break during a
    question answers no to the rest of the dialogue and cancels the run at the next ESC poll, with
    the answers typed or read from a file (DOS only: PROBE.EXE runs the program, types the keys at
    its questions or calls int 23h while a question is written)."""
    dos = DosSide(os.path.join(work, "dos"), options.dos_exe, True)
    dos.add_tree("ONE", Tree(files("README.TXT")))
    dos.add_tree("TWO", Tree(files("README.TXT") + files("PLAN.TXT", attrib=0)))
    probe(dos, options)
    first, = dos.run_commands("ONE", ["PROBE RUN y C:"])
    expect(first.code == 0, "the first run did not save:\n%s" % first.output.decode("latin-1"))
    with open(dos.stick_file("KEYS.TXT"), "wb") as f:
        f.write(b"yyyy")
    # PLAN.TXT, not marked as changed, gets all three questions, and each a no.
    dialogue = (b"\tDelete it ? (y=yes, else no):  *** NOT deleted ***\n\tMark file as 'Updated' ? (y=yes, else no): "
                b"\n\tSkip rest of directory ? (y=yes, else no): \n\n")
    cancelled = b"\nESC key pressed --> Cancelled.\n"
    cases = [  # (what, the probe's keys and the redirection, exit code, how the output ends)
        ("an extended key", "y#79#79#79", 0, b"Pass 2 out of 2: (skipped due to user request)\n"),
        ("Enter", "y^M^M^M", 0, b"Pass 2 out of 2: (skipped due to user request)\n"),
        ("Ctrl-Break with typed answers", "y!", 1, cancelled),
        ("Ctrl-Break with answers from a file", ".! < KEYS.TXT", 1, cancelled),
    ]
    runs = dos.run_commands("TWO", ["PROBE RUN %s C: /N2" % keys for _, keys, _, _ in cases])
    for (what, _, code, end), r in zip(cases, runs):
        text, _ = probe_notes(r.output)
        expect(dialogue in text and text.endswith(end) and r.code == code,
               "%s: exit code %d\n%r" % (what, r.code, text))
    expect(root_attributes(dos.pcs["TWO"], "PLAN.TXT") == 0, "PLAN.TXT was deleted or marked")


def scenario_console_mode(work, options):
    """The console in raw mode while the program runs, so that DOS acts on no Ctrl-S or Ctrl-P (and
    on no Ctrl-C: the keys come to the program), and in the mode it was found in again at every
    end: a run that saves, one not confirmed, the usage text; standard input redirected from a file
    is no device and is left as it is (DOS only: PROBE.EXE notes the program's IOCTL calls; DOSBox
    shows no effect of either key)."""
    dos = DosSide(os.path.join(work, "dos"), options.dos_exe, False)
    dos.add_tree("PC", Tree(files("README.TXT")))
    probe(dos, options)
    with open(dos.stick_file("KEYS.TXT"), "wb") as f:
        f.write(b"y")
    cases = [  # (what, the probe's keys and arguments, exit code, the handles that are the console)
        ("a run that saves", "y C:", 0, (0, 1)),
        ("a run not confirmed", "n C:", 1, (0, 1)),
        ("the usage text", ". /?", 1, (0, 1)),
        ("answers from a file", ". C: < KEYS.TXT", 0, (1,)),
    ]
    runs = dos.run_commands("PC", ["PROBE RUN %s" % line for _, line, _, _ in cases])
    for (what, _, code, handles), r in zip(cases, runs):
        _, notes = probe_notes(r.output)
        calls = [n for n in notes if n.startswith("ioctl set")]
        wanted = ["ioctl set %d f3" % h for h in handles] + ["ioctl set %d d3" % h for h in handles]
        expect(r.code == code and calls == wanted, "%s: exit code %d, the console set %s" % (what, r.code, calls))
        for h in (0, 1):
            left = [n.split() for n in notes if n.startswith("handle %d " % h)]
            expect(left and left[0][3] == left[0][5], "%s: handle %d not left as found: %s" % (what, h, left))


def scenario_screen_width(work, options):
    """The status line fits the screen as the BIOS gives its width (40:4Ah): on a screen of 40
    columns a path wider than it is clipped to 39 columns, on one of 80 it is shown whole (DOS only:
    PROBE.EXE sets the text mode, runs the program as on the console and finds the widest status
    line it writes)."""
    dos = DosSide(os.path.join(work, "dos"), options.dos_exe, False)
    deep = "C:\\" + "".join("FOLDER%02d.DIR\\" % i for i in range(1, 5))  # 55 characters
    dos.add_tree("PC", Tree(files(deep[3:] + "A.TXT")))
    probe(dos, options)
    narrow, wide = dos.run_commands("PC", ["!PROBE SCREEN 40", "PROBE RUN y C: /N1", "!PROBE SCREEN 80",
                                           "PROBE RUN y C: /N1"])
    for r, columns, widest in ((narrow, 40, 39), (wide, 80, len(deep))):
        text, notes = probe_notes(r.output)
        expect(r.code == 0 and "widest status %d" % widest in notes,
               "%d columns: exit code %d, %s\n%r" % (columns, r.code, notes[-1:], text))
    expect(b"..." + deep[-36:].encode() + b"\b" in probe_notes(narrow.output)[0], "the narrow status line is not clipped")


def scenario_save_and_lock(work, options):
    """After the replace and before "done." the save flushes DOS's buffers (function 0Dh) and,
    where SMARTDRV answers its install check, its write-behind cache (its commit); where SHARE is
    loaded the run locks a byte far beyond its program file's end for the run and gives the lock
    up before the save deletes the file, and a program file that another run holds is refused
    before anything is asked, exit code 2 (DOS only: PROBE.EXE answers SHARE's and SMARTDRV's
    checks and the locks, and notes the calls; DOSBox has neither)."""
    dos = DosSide(os.path.join(work, "dos"), options.dos_exe, False)
    dos.add_tree("PC", Tree(files("README.TXT")))
    probe(dos, options)
    flushed = ["delete 0 0", "rename 0 0", "disk reset 0 0", "smartdrv check 0 ebab"]
    cases = [  # (the world, exit code, the notes in this order, notes that must be missing)
        ("RUN", 0, ["share check 0 0", "lock 7fff fff0", "unlock 7fff fff0"] + flushed
         + ["smartdrv commit 1 ebab", "done. 0 0"], []),
        ("BARE", 0, ["share check 0 0"] + flushed + ["done. 0 0"], ["lock 7fff fff0", "smartdrv commit 1 ebab"]),
        ("HELD", 2, ["share check 0 0", "lock 7fff fff0"], ["delete 0 0"]),
    ]
    runs = dos.run_commands("PC", ["PROBE %s y C:" % world for world, _, _, _ in cases])
    for (world, code, wanted, missing), r in zip(cases, runs):
        text, notes = probe_notes(r.output)
        expect(r.code == code and in_order(notes, wanted) and not set(missing) & set(notes),
               "%s: exit code %d, notes %s" % (world, r.code, notes))
    held = probe_notes(runs[2].output)[0]
    expect(held.endswith(b"\nThe program file D:\\PROBE.EXE is in use by another run. Cancelled.\n")
           and b"Okay to begin" not in held, "a held program file: %r" % held)


def scenario_lower_case(work, options):
    """Entries written in lower case (by a disk tool or another system) are the names DOS compares
    in upper case: stored so, and found again in pass 1."""
    s = Scenario(work, options, image=True)
    tree = Tree(files("data.txt", "readme.txt", "work\\plan.txt", "work\\zz.txt"))
    s.add_pc("PC", tree)
    s.add_pc("TWIN", tree)  # the other PC, which Linux tells from this one and DOSBox does not
    s.run("PC", ["C:"], "y")
    stored = records(s.dos.program())
    expect((b"f", b"DATA.TXT") in stored and (b"f", b"PLAN.TXT") in stored, "not stored in upper case: %s" % stored)
    r = s.run("TWIN", ["C:"], "y" "nnn" * 4)
    expect(b"<-- DOS reports" not in r.output, "a file present on both was offered:\n%s" % r.output.decode("latin-1"))


def scenario_second_letter(work, options):
    """The program file's folder reached through a second drive letter: the entry with the program
    file's name, size, date and time is the program file, never offered (DOS only: two letters on
    one folder; the Linux program tells the program file by its inode)."""
    s = Scenario(work, options)
    fake = os.path.join(s.dos.work, "FAKE")
    write_host_tree(Tree(files("README.TXT")), fake)
    s.dos.add_pc("PC", Tree(files("README.TXT")), program=ARCHIVE)
    r = s.dos.run("PC", ["E:"], "y", mounts=[("e", fake)])
    expect(r.code == 0 and (b"d", b"E:\\") in records(s.dos.program()), "the first run did not save:\n%s" % r.output)
    r = s.dos.run("PC", ["E:", "/N2"], "y" "y" "y", mounts=[("e", s.dos.pcs["PC"])])
    expect(b"TWINLST.EXE <--" not in r.output and r.code == 0,
           "the program file was offered:\n%s" % r.output.decode("latin-1"))
    expect(s.dos.names("PC") == ["README.TXT", "TWINLST.EXE"], "the files of the PC changed")


def scenario_too_deep(work, options):
    """A folder deeper than DOS's path limit (66 characters) is named in the form of the Not found
    line and passed over with all below it; the walk goes on (DOS only: the Linux program's limit
    is 258 characters)."""
    s = Scenario(work, options, image=True)
    levels = ["LEVEL%03d" % i for i in range(1, 9)]  # the eighth makes C:\ and 71 characters
    deep = "\\".join(levels)
    s.dos.add_pc("PC", Tree(files("\\".join(levels[:7]) + "\\FITS.TXT", deep + "\\LOST.TXT",
                                  deep + "\\BELOW\\LOST.TXT", "README.TXT")))
    r = s.dos.run("PC", ["C:"], "y")
    expect(b"C:\\%s\\ <-- Too deep for DOS. Skipped.\n" % deep.encode() in r.output and r.code == 0,
           "no line for the folder too deep, or not exit code 0:\n%s" % r.output.decode("latin-1"))
    stored = records(s.dos.program())
    expect((b"f", b"FITS.TXT") in stored and (b"f", b"LOST.TXT") not in stored, "the wrong files were stored: %s" % stored)


def with_list_of(program, carrier):
    """The program file `program` with the list area (behind the marker) of the file `carrier`."""
    at, source = marker_offset(program), marker_offset(carrier)
    return program[:at + len(MARKER)] + carrier[source + len(MARKER):source + LIST_AREA_SIZE] + \
        program[at + LIST_AREA_SIZE:]


LEFT_OUT_BLOCK = re.compile(rb"OUT\x01((?:[^\0]+\0[^\0]+\0)*)\0")


def left_out(program):
    """The folders the stored list says were left out, as (path, reason word)."""
    area = stored_list(program)
    found = LEFT_OUT_BLOCK.search(area, area.find(b"\0", 6))
    texts = found.group(1).split(b"\0")[:-1] if found else []
    return list(zip(texts[::2], texts[1::2]))


def scenario_part_way(work, options):
    """A folder that cannot be read to its end: a disk error answered Fail ends DOS's search of it as
    "no more files" (brought about by PROBE.EXE in front of int 21h, which raises int 24h on the
    fourth search call in C:\\WORK, with its record and A.TXT stored).  The run takes them back and
    keeps the folder as left out; the other PC, DOS or Linux, says so of it and of the folder below
    it and offers none of their files (DOS only: the Linux program reads a folder whole)."""
    s = Scenario(work, options, image=True)
    tree = Tree(files("README.TXT", "WORK\\A.TXT", "WORK\\B.TXT", "WORK\\C.TXT", "WORK\\SUB\\D.TXT"))
    s.add_pc("PC", tree)
    probe(s.dos, options)
    with open(s.dos.stick_file("KEYS.TXT"), "wb") as f:
        f.write(b"y")
    run, = s.dos.run_commands("PC", ["PROBE FAILDIR WORK 4 C: < KEYS.TXT"])
    expect(run.code == 0 and run.output.endswith(b"done.\n"), "the run failed (%d):\n%s" %
           (run.code, run.output.decode("latin-1")))
    with open(s.dos.stick_file("PROBE.EXE"), "rb") as f:
        carrier = f.read()
    expect(records(carrier) == [(b"d", b"C:\\"), (b"f", b"README.TXT")],
           "what was read of WORK was not taken back: %s" % records(carrier))
    expect(left_out(carrier) == [(b"C:\\WORK\\", b"unreadable")], "WORK is not kept as left out: %s" %
           left_out(carrier))
    for side in s.sides:
        side.set_program(with_list_of(side.program(), carrier))
    s.add_pc("TWIN", tree)
    r = s.run("TWIN", ["C:", "/N2"], "y" + "n" * 8)
    for path in (b"C:\\WORK\\", b"C:\\WORK\\SUB\\"):
        expect(path + b" <-- Left out on other PC (could not be read). Skipped.\n" in r.output,
               "%s is not said to be left out:\n%s" % (path, r.output.decode("latin-1")))
    expect(b"<-- DOS reports" not in r.output, "a file of WORK was offered:\n%s" % r.output.decode("latin-1"))


def scenario_stale_tmp(work, options):
    """A TWINLST.TMP of the user's stops the run before pass 1, untouched; one left by an earlier run,
    a copy of the program file cut short behind its marker, is written over; the save goes through."""
    s = Scenario(work, options)
    s.add_pc("PC", Tree(files("README.TXT", "WORK\\PLAN.TXT")))
    notes = b"notes of the user\r\n"
    for side in s.sides:
        with open(side.stick_file("TWINLST.TMP"), "wb") as f:
            f.write(notes)
    r = s.run("PC", ["C:"], "y")
    expect(r.code == 2 and b"(it is no copy of a program file): rename or remove it. Cancelled." in r.output,
           "a file of the user's at the temporary name did not stop the run:\n%s" % r.output.decode("latin-1"))
    for side in s.sides:
        with open(side.stick_file("TWINLST.TMP"), "rb") as f:
            expect(f.read() == notes, "the file of the user's was changed")
        image = side.program()
        with open(side.stick_file("TWINLST.TMP"), "wb") as f:
            f.write(image[:image.find(b"*NAMES") + 6])
    r = s.run("PC", ["C:"], "y")
    expect(r.code == 0 and b"done." in r.output, "the save did not go through")
    expect(not os.path.exists(s.dos.stick_file("TWINLST.TMP")), "TWINLST.TMP is still there")
    expect((b"f", b"PLAN.TXT") in records(s.dos.program()), "the list was not saved")
    computed, stored = check_value(s.dos.program())
    expect(computed == stored, "the saved program file does not pass its check")


def scenario_program_inside(work, options):
    """The program file inside the walked drive is never offered, though the other PC's list lacks it;
    nor is its aside file TWINLST.OLD, which a save on Windows leaves beside it."""
    s = Scenario(work, options)
    s.add_pc("OFFICE", Tree(files("README.TXT")))
    s.run("OFFICE", ["C:"], "y")
    s.add_pc("HOME", Tree(files("README.TXT", "OLD.TXT", "TWINLST.OLD")), program=ARCHIVE)
    r = s.run("HOME", ["C:"], "y" "n")
    expect(b"OLD.TXT <-- DOS reports" in r.output, "OLD.TXT must be offered")
    expect(b"TWINLST.EXE <--" not in r.output, "the program file was offered")
    expect(b"TWINLST.OLD <--" not in r.output, "the aside file was offered")
    expect(r.code == 0 and b"done." in r.output, "the save did not go through")
    expect((b"f", b"TWINLST.EXE") in records(s.dos.program()), "the program file is not in its own list")


def scenario_read_only_program(work, options):
    """A read-only program file cannot be replaced: the run stops before pass 1 with 2, nothing changed."""
    s = Scenario(work, options, image=True)
    s.add_pc("PC", Tree(files("README.TXT")), program=READ_ONLY | ARCHIVE)
    before = list_area(s.dos.program())
    r = s.run("PC", ["C:"], "y")
    expect(b"Cannot save the list: the program file PROGRAM.EXE cannot be replaced" in r.output and r.code == 2,
           "no message, or not exit code 2")
    expect(b"Pass 1" not in r.output, "pass 1 began")
    expect(list_area(s.dos.program()) == before, "the program file changed")
    expect(s.dos.names("PC") == ["README.TXT", "TWINLST.EXE"], "the files of the PC changed")


def scenario_full_disk(work, options):
    """A disk without room for the copy: the run stops before pass 1 with 2 (DOS only: the free
    space DOS reports for the drive; the Linux side has no such disk to compare with)."""
    s = Scenario(work, options, image=True)
    size = len(s.dos.program())
    clusters = (size + 511) // 512
    # The program file, README.TXT and the filler leave room for half a copy.
    filler = (fat12.CLUSTERS - clusters - 1 - clusters // 2) * 512
    s.dos.add_pc("PC", Tree(files("README.TXT") + [("FILLER.BIN", ARCHIVE, bytes(filler))]), program=ARCHIVE)
    before = list_area(s.dos.program())
    r = s.dos.run("PC", ["C:"], "y")
    expect(r.code == 2 and b"Cannot save the list: the disk holding C:\\TWINLST.EXE has no room for its copy"
           b" (%d bytes). Cancelled." % size in r.output, "no message, or not exit code 2:\n%s" % r.output)
    expect(b"Pass 1" not in r.output, "pass 1 began")
    expect(list_area(s.dos.program()) == before, "the program file changed")
    expect(s.dos.names("PC") == ["FILLER.BIN", "README.TXT", "TWINLST.EXE"], "the files of the PC changed")


def scenario_identity(work, options):
    """Two PCs whose disks have different volume serials, and the same PC twice.  DOSBox answers every
    drive with one serial (1234h), whatever the disk's boot sector holds, and labels set no PCs apart:
    DOS tells nothing of either PC, so no identity is stored, and a second run at the same PC compares
    as a list without one does.  On Linux the same runs store the identity and skip that pass 1."""
    dos = DosSide(os.path.join(work, "dos"), options.dos_exe, True)
    linux = LinuxSide(os.path.join(work, "linux"), options.linux_exe, False)
    office = Tree(files("README.TXT", "WORK\\PLAN.TXT"))
    dos.add_tree("OFFICE", office, serial=0x1A2B3C4D)
    dos.add_tree("HOME", Tree(files("README.TXT")), serial=0x5E6F7081)
    linux.add_tree("OFFICE", office)
    for side in (dos, linux):
        expect(side.run("OFFICE", ["C:"], "y").code == 0, "the office run must end with 0")
    for block in (IDENTITY, MACHINE):
        expect(stored_block(dos.program(), block) is None, "DOS stored an identity that tells nothing")
        expect(stored_block(linux.program(), block) is not None, "Linux stored no identity")
    # The day's new file at the office, the same disk with the same serial.
    dos.add_tree("OFFICE", Tree(office.entries + files("WORK\\OFFER.DOC")), 0x1A2B3C4D)
    r = dos.run("OFFICE", ["C:", "/N2"], "y" "n" "n")
    expect(b"Pass 1 out of 2: Comparing file lists..." in r.output and b"OFFER.DOC <-- DOS reports" in r.output,
           "without an identity, the second run at the same PC must compare as before")
    r = dos.run("HOME", ["C:", "/N2"], "y" "n" "n")
    expect(b"Pass 1 out of 2: Comparing file lists..." in r.output, "the other PC must compare")


def scenario_named_drive(work, options):
    """A drive named by its letter that cannot be read (A:, which DOSBox leaves without a disk and
    the Linux side leaves unmapped) ends the run before pass 1 with 2, nothing touched.  A letter
    that shares its floppy drive with the letter using it is claimed for the drive first, so that it
    can be read and walked; the other letter of that drive then cannot be read in the same run
    (PROBE.EXE answers the drive-map functions as a PC with one floppy drive does)."""
    s = Scenario(work, options)
    s.add_pc("PC", Tree(files("README.TXT")))
    before = list_area(s.dos.program())
    r = s.run("PC", ["A:"], "y")
    expect(r.code == 2 and r.output.endswith(b"\nDrive A: cannot be read (no disk in it?). Cancelled.\n"),
           "no message, or not exit code 2:\n%s" % r.output.decode("latin-1"))
    expect(b"Pass 1" not in r.output, "pass 1 began")
    expect(list_area(s.dos.program()) == before, "the program file changed")
    probe(s.dos, options)
    claim, = s.dos.run_commands("PC", ["PROBE CLAIM"])
    expect(claim.output == b"C: read, selected, owner 3\nD: not read\n", "the claim of a drive: %r" % claim.output)


def linux_run_on_list_file(side, tree_path, args, keys):
    """The Linux program, installed apart, on the PC folder `tree_path` as C:, with its list in
    the DOS side's program file on the stick (TWINLST_LIST_FILE)."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("TWINLST_")}
    # The home trash, where a yes moves a file, is the side's own too.
    env.update(HOME=side.work, XDG_DATA_HOME=os.path.join(side.work, ".local", "share"), TWINLST_DRIVE_C=tree_path,
               TWINLST_LIST_FILE=side.program_path)
    p = subprocess.run([side.linux_exe] + args, input=keys.encode("ascii"), stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, env=env, cwd=side.work, timeout=LINUX_TIMEOUT, check=False)
    return Run(p.stdout, p.returncode)


def scenario_list_file(work, options):
    """One TWINLST.EXE, carried between a Linux PC (the Linux program keeps its list in it through
    TWINLST_LIST_FILE) and a DOS PC (the DOS program in it): the same tree gives no offer, a file
    deleted on one PC is offered on the next, and the list with its carried selection is the same,
    byte for byte, whichever system saved it, and is read by the other."""
    dos = DosSide(os.path.join(work, "dos"), options.dos_exe, False)
    dos.linux_exe = os.path.abspath(options.linux_exe)
    tree = Tree(files("README.TXT", "WORK\\PLAN.TXT", "WORK\\OLD.TXT", "JUNK\\J.TXT"))
    dos.add_tree("WORK", tree)
    home = os.path.join(work, "home")
    write_host_tree(tree, home)
    args = ["C:", "/x", "C:\\JUNK\\"]
    built = dos.program()
    at = marker_offset(built)
    carried = b"Other PC's files EXcluded:\n\tC:\\JUNK\\*.*"

    def on_linux(run_args, keys):
        return linux_run_on_list_file(dos, home, run_args, keys)

    def on_dos(run_args, keys):
        return dos.run("WORK", run_args, keys)

    def hop(name, run, keys, offers):
        r = run(args, keys)
        expect(r.code == 0 and b"done." in r.output, "%s: the run failed (%d)\n%s" %
               (name, r.code, r.output.decode("latin-1")))
        offered = re.findall(rb"\t(\S+) <-- DOS reports", r.output)
        expect(offered == offers, "%s: offered %s, not %s" % (name, offered, offers))
        after = dos.program()
        expect(len(after) == len(built) and marker_offset(after) == at and after[:at] == built[:at]
               and after[at + LIST_AREA_SIZE:] == built[at + LIST_AREA_SIZE:],
               "%s: the save changed the file outside its list area" % name)
        expect(not os.path.exists(dos.stick_file("TWINLST.TMP")), "%s: TWINLST.TMP was left" % name)
        return after

    def peek(name, run):
        """A run with another selection, not confirmed: it shows the selection the file carries."""
        before = dos.program()
        r = run(["C:"], "n")
        expect(r.code == 1 and carried in r.output, "%s: the carried selection was not read\n%s" %
               (name, r.output.decode("latin-1")))
        expect(dos.program() == before, "%s: an unconfirmed run changed the file" % name)

    first = hop("Linux at home", on_linux, "y", [])
    peek("DOS after Linux", on_dos)
    second = hop("DOS at work, the same tree", on_dos, "y", [])
    expect(comparable_area(first) == comparable_area(second),
           "the same tree saved on DOS and on Linux differs\nLinux: %s\nDOS:   %s" %
           (records(first), records(second)))
    peek("Linux after DOS", on_linux)
    # At home WORK\OLD.TXT goes: the DOS PC is offered it next, and deletes it.
    os.remove(os.path.join(home, "WORK", "OLD.TXT"))
    hop("Linux at home, OLD.TXT deleted", on_linux, "y", [])
    fourth = hop("DOS at work", on_dos, "yy", [b"OLD.TXT"])
    expect("WORK\\OLD.TXT" not in dos.names("WORK"), "OLD.TXT was not deleted at work")
    fifth = hop("Linux at home, the same tree again", on_linux, "y", [])
    expect(comparable_area(fourth) == comparable_area(fifth),
           "the same tree saved on Linux and on DOS differs\nDOS:   %s\nLinux: %s" %
           (records(fourth), records(fifth)))
    # At work README.TXT goes: the Linux PC is offered it next, and keeps it.
    os.remove(os.path.join(dos.pcs["WORK"], "README.TXT"))
    hop("DOS at work, README.TXT deleted", on_dos, "y", [])
    hop("Linux at home", on_linux, "yn", [b"README.TXT"])
    expect(os.path.exists(os.path.join(home, "README.TXT")), "README.TXT was deleted at home")


def mtools(*args):
    """Runs an mtools command (Debian's mtools), which gives long names the short names Windows and
    Linux give them; fails the scenario when it fails."""
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="0")
    done = subprocess.run(list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    expect(done.returncode == 0, "%s failed: %s" % (" ".join(args), done.stderr.decode("latin-1")))
    return done.stdout


def copy_to_image(image, folder):
    """A fresh 1.44 MB FAT image holding the files and folders of the host folder `folder`, copied
    as a FAT stick gets them: long names, and the short names their FAT driver makes."""
    if os.path.exists(image):
        os.remove(image)
    mtools("mformat", "-C", "-f", "1440", "-i", image, "::")
    names = sorted(os.listdir(folder))
    if names:
        mtools("mcopy", "-s", "-m", "-i", image, *[os.path.join(folder, n) for n in names], "::/")


def image_names(image):
    """The long (else short) names of the image's files, paths joined by a backslash."""
    lines = mtools("mdir", "-/", "-b", "-i", image, "::").decode("latin-1").splitlines()
    return sorted(line[3:].replace("/", "\\") for line in lines if line.startswith("::/") and not line.endswith("/"))


def write_tree(root, paths):
    """Files (data "x", dated 2000) of the host folder `root`."""
    for path in paths:
        full = os.path.join(root, *path.split("\\"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(b"x")
        os.utime(full, (host_time(), host_time()))


def scenario_long_names(work, options):
    """One TWINLST.EXE between a Linux PC with long names and a DOS PC that got the same files over
    a FAT stick (mtools gives them the short names Windows and Linux do): a file both PCs hold is
    never offered on either, long-named folders are found on both, a long-named file deleted at one
    PC is offered at the other, an 8.3 name with a letter of the code page deleted at the DOS PC is
    offered at the Linux PC, and a list made by another name rule offers no long name and says
    why."""
    if shutil.which("mformat") is None or shutil.which("mcopy") is None:
        raise Failure("mtools is not installed")
    dos = DosSide(os.path.join(work, "dos"), options.dos_exe, True)
    dos.linux_exe = os.path.abspath(options.linux_exe)
    home = os.path.join(work, "home")
    write_tree(home, ["My Letter.docx", "Report Final.docx", "NOTES.TXT", "caf\u00e9.txt",
                      "My Folder\\notes long name.txt", "My Folder\\PLAN.TXT", "My Folder\\Old Draft.txt"])
    image = os.path.join(dos.work, "PC.IMG")
    copy_to_image(image, home)
    dos.pcs["PC"] = image

    def on_linux(keys, args=("C:",)):
        r = linux_run_on_list_file(dos, home, list(args), keys)
        expect(r.code == 0, "Linux: the run failed (%d)\n%s" % (r.code, r.output.decode("latin-1")))
        return r

    def on_dos(keys, args=("C:",)):
        r = dos.run("PC", list(args), keys)
        expect(r.code == 0, "DOS: the run failed (%d)\n%s" % (r.code, r.output.decode("latin-1")))
        return r

    def hop(name, run, keys, offers):
        r = run(keys)
        offered = re.findall(rb"\t(\S+) <-- DOS reports", r.output)
        expect(offered == offers, "%s: offered %s, not %s\n%s" % (name, offered, offers, r.output.decode("latin-1")))
        expect(b"Not found on other PC" not in r.output, "%s: a folder was not found\n%s" %
               (name, r.output.decode("latin-1")))
        return r

    hop("Linux at home", on_linux, "y", [])
    expect(stored_system(dos.program()) == [b"LINUX", b"3"], "the Linux list does not name its system")
    hop("DOS at work, the same files", on_dos, "y", [])
    system = stored_system(dos.program())
    expect(system is not None and system[:3] == [b"DOS", b"3", b"437"], "the DOS list names %s" % system)
    hop("Linux at home, the same files", on_linux, "y", [])
    # Deleted at work: offered at home, and deleted there.
    mtools("mdel", "-i", image, "::/MYLETT~1.DOC", "::/MYFOLD~1/OLDDRA~1.TXT", "::/caf\u00e9.txt")
    hop("DOS at work, three files deleted", on_dos, "y", [])
    r = hop("Linux at home", on_linux, "y" "yy" "yy" "yy", [b"CR96DD45.TXT", b"MU4JUKN0.DOC", b"OMNFI8V7.TXT"])
    expect(b"Host name: My Letter.docx" in r.output, "the long name is not shown:\n%s" % r.output.decode("latin-1"))
    expect(sorted(host_names(home)) == ["My Folder\\PLAN.TXT", "My Folder\\notes long name.txt", "NOTES.TXT",
                                        "Report Final.docx"], "the wrong files are gone at home: %s" % host_names(home))
    # Deleted at home: offered at work, and deleted there.
    os.remove(os.path.join(home, "Report Final.docx"))
    os.remove(os.path.join(home, "My Folder", "notes long name.txt"))
    hop("Linux at home, two files deleted", on_linux, "y", [])
    hop("DOS at work", on_dos, "y" "yy" "yy", [b"REPORT~1.DOC", b"NOTESL~1.TXT"])
    expect(image_names(image) == ["My Folder\\PLAN.TXT", "NOTES.TXT"], "the wrong files are gone at work: %s" %
           image_names(image))
    hop("Linux at home, the same files again", on_linux, "y", [])
    linux_saved = dos.program()
    hop("DOS at work, the same files again", on_dos, "y", [])
    dos_saved = dos.program()

    def without_system(program):
        """The program file as a build of another name rule saved it: no SYS block."""
        end = program.find(b"\0", marker_offset(program) + 6)
        found = SYSTEM_BLOCK.search(program, end)
        expect(found is not None, "no SYS block")
        return program[:found.start()] + b"\0" * (found.end() - found.start()) + program[found.end():]

    # A list made by another name rule: new files on this PC, long and short; only the short one is
    # offered.
    write_tree(home, ["New Letter.docx", "NEW.TXT"])
    copy_to_image(image, home)
    for name, run, saved in (("Linux", on_linux, dos_saved), ("DOS", on_dos, linux_saved)):
        dos.set_program(without_system(saved))
        r = run("y" "n" "n" "n", ("C:", "/N2"))
        offered = re.findall(rb"\t(\S+) <-- DOS reports", r.output)
        expect(offered == [b"NEW.TXT"], "%s against another rule: offered %s\n%s" %
               (name, offered, r.output.decode("latin-1")))
        expect(b"Comparing file lists...\nThe other PC's list names long names by another rule: no long name is "
               b"offered.\n" in r.output, "%s does not say why:\n%s" % (name, r.output.decode("latin-1")))
    expect(b"\n\tNEWLET~1.DOC and the like here: not offered, as the other PC's list tells no long names.\n"
           in r.output, "DOS does not say so for the folder:\n%s" % r.output.decode("latin-1"))


def scenario_large_list(work, options):
    """Lists the Linux program saved into the DOS program's file (TWINLST_LIST_FILE), going on behind
    the file's last byte.  One within the DOS program's room (the 20,000 files in 1,000 folders of
    large_tree, some 290 KB) is read whole: at a PC holding a file of the first folder and two of
    the last, whose records lie in the extension, pass 1 finds every folder and offers the one file
    the list lacks.  One larger than all the conventional memory DOSBox leaves free (64,000 files in
    3,200 folders, some 680 KB) is refused at the start, before anything is touched, saying how
    large the list is and how much the PC can hold; exit code 2, the program file and the PC as
    they were."""
    dos = DosSide(os.path.join(work, "dos"), options.dos_exe, False)
    dos.linux_exe = os.path.abspath(options.linux_exe)
    built = dos.program()
    fitting = os.path.join(work, "fitting")
    write_host_tree(large_tree()[0], fitting)
    run = linux_run_on_list_file(dos, fitting, ["/N1", "C:"], "y")
    expect(run.code == 0 and b"done." in run.output, "the Linux save must end with 0: %r" % run.output[-2000:])
    saved = dos.program()
    stored, kept = stored_list(saved), records(saved)
    last = max(i for i, (kind, _) in enumerate(kept) if kind == b"d")
    folder, inside = kept[last][1], kept[last + 1][1]
    expect(len(saved) > len(built) and stored.find(b"d" + folder) > LIST_AREA_SIZE,
           "the last folder's record does not lie in the extension (%d bytes)" % len(stored))
    below = folder[3:].decode("ascii")
    dos.add_tree("FITS", Tree(files("F0000000.TXT", below + inside.decode("ascii"), below + "NEW.TXT")))
    r = dos.run("FITS", ["C:", "/N2"], "yn")
    offered = re.findall(rb"\t(\S+) <-- DOS reports", r.output)
    expect(r.code == 0 and offered == [b"NEW.TXT"] and b"Not found on other PC" not in r.output,
           "the list within the room was not read whole (%d), offered %s:\n%s" %
           (r.code, offered, r.output.decode("latin-1")))
    expect(dos.program() == saved, "the program file changed")
    dos.add_tree("PC", Tree(files("README.TXT", "WORK\\PLAN.TXT")))
    office = os.path.join(work, "office")
    write_empty_folders(office, 3200)
    run = linux_run_on_list_file(dos, office, ["/N1", "C:"], "y")
    expect(run.code == 0 and b"done." in run.output, "the Linux save must end with 0: %r" % run.output[-2000:])
    saved = dos.program()
    expect(len(saved) > len(built) + 640 * 1024 - LIST_AREA_SIZE,
           "the list did not go on behind the file (%d bytes)" % len(saved))
    before = dos.names("PC")
    r = dos.run("PC", ["C:"], "y")
    refused = re.search(rb"\nThe list in (\S+) holds (\d+) bytes, more than this PC can compare or store"
                        rb" \((\d+) bytes\)\. Cancelled\.\n", r.output)
    expect(r.code == 2 and refused is not None, "the DOS run must be refused with 2 (%d): %r" % (r.code, r.output))
    held, room = int(refused.group(2)), int(refused.group(3))
    expect(held == len(stored_list(saved)) and held > 640 * 1024 and LIST_AREA_SIZE < room < held,
           "the list holds %d bytes, the room %d" % (held, room))
    expect(refused.group(1) == dos.program_stem() + b".EXE", "the message names %r" % refused.group(1))
    expect(b"Okay to begin" not in r.output and b"Pass 1" not in r.output, "the run went on: %r" % r.output)
    expect(dos.program() == saved, "the program file changed")
    expect(dos.names("PC") == before, "the PC's files changed")


SCENARIOS = {
    "build": scenario_build,
    "usage": scenario_usage,
    "listing": scenario_listing,
    "round_trip": scenario_round_trip,
    "answer_lines": scenario_answer_lines,
    "read_only": scenario_read_only,
    "survey": scenario_survey,
    "overflow": scenario_overflow,
    "checksum": scenario_checksum,
    "damaged": scenario_damaged,
    "stale_tmp": scenario_stale_tmp,
    "program_inside": scenario_program_inside,
    "read_only_program": scenario_read_only_program,
    "full_disk": scenario_full_disk,
    "identity": scenario_identity,
    "named_drive": scenario_named_drive,
    "old_machines": scenario_old_machines,
    "handlers": scenario_handlers,
    "ctrl_c": scenario_ctrl_c,
    "list_memory": scenario_list_memory,
    "large_round_trip": scenario_large_round_trip,
    "scarce_memory": scenario_scarce_memory,
    "keys": scenario_keys,
    "console_mode": scenario_console_mode,
    "screen_width": scenario_screen_width,
    "save_and_lock": scenario_save_and_lock,
    "lower_case": scenario_lower_case,
    "second_letter": scenario_second_letter,
    "too_deep": scenario_too_deep,
    "part_way": scenario_part_way,
    "list_file": scenario_list_file,
    "long_names": scenario_long_names,
    "large_list": scenario_large_list,
    "view": scenario_view,
}


def run_scenarios(scenarios, options, requirements, prefix):
    """Each scenario of `scenarios` that options.scenarios names (every one when it names none), in
    a folder of its own; the suite's exit code: SKIP when one of `requirements` ((what, present))
    is missing."""
    for what, present in requirements:
        if not present:
            print("skipped: %s is missing" % what)
            return SKIP
    names = options.scenarios or list(scenarios)
    unknown = [name for name in names if name not in scenarios]
    if unknown:
        print("unknown scenario: %s (known: %s)" % (", ".join(unknown), ", ".join(scenarios)))
        return 1
    failed = 0
    for name in names:
        with tempfile.TemporaryDirectory(prefix=prefix) as work:
            try:
                scenarios[name](work, options)
                print("passed: %s" % name)
            except (Failure, AssertionError, subprocess.TimeoutExpired, OSError) as e:
                print("FAILED: %s: %s" % (name, e))
                failed += 1
    return 1 if failed else 0


def suite_options(program_option):
    """The suite's command line: --dos-exe, `program_option` (the option naming what else it
    needs), both required, and the scenarios to run."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--dos-exe", required=True)
    parser.add_argument(program_option, required=True)
    parser.add_argument("scenarios", nargs="*")
    return parser.parse_args()


def main():
    options = suite_options("--linux-exe")
    return run_scenarios(SCENARIOS, options, (("dosbox", shutil.which("dosbox")),
                                              (options.dos_exe, os.path.isfile(options.dos_exe)),
                                              (options.linux_exe, os.path.isfile(options.linux_exe))),
                         "twinlst-dos-")


if __name__ == "__main__":
    sys.exit(main())
