#!/usr/bin/env python3
"""Capacity: how large a list each host holds, and how many files and
folders of a given shape of tree that is.

Room.  For each host, the most bytes its list memory takes (the list's room
beyond the area, which a list longer than the area continues into, behind
the program file's last byte).  A copy of the host's program file is given
a list larger than any host's room, laid out as a save lays it out: the
run refuses at its start and says how much it can hold; then a list of
exactly that many bytes, which the run must take ("Okay to begin ?",
answered no: nothing is touched).  Hosts: Linux (BUILD/twinlst, as a list
file through TWINLST_LIST_FILE), Windows (BUILD-windows/TWINLST.EXE under
Wine, in a Wine prefix of its own), DOS (BUILD-dos/TWINLST.EXE in DOSBox);
a host whose build or emulator is missing is left out.

Files.  For each shape below, the bytes its list takes per file (its
folders' records included): a tree of SAMPLE files is made in a temporary
folder, mapped as drive C:, and a fresh copy of the Linux program runs
`/N1 C:` on it ('y' answered through a pipe); the stream's bytes in the
saved area over SAMPLE.  The files of the shape a room holds follow:
(room - the marker, the stream's zero and the blocks behind it) / bytes
per file, and its folders with them.  The area alone (54,993 bytes of
stream, the list a build without the extension reads) is the first column.

The run selects `C:`, so the figures are those of a plain `twinlst C:`.
Other names given on the command line, /X names included, take room of
their own in the program file.

Prints the rooms, then a table (Markdown): the shape, its paths, files per
folder, bytes per file, and files (folders) that fit each room.

usage: bench/capacity.py [BUILD_DIR]   (default: build; the DOS and Windows
                                        builds beside it, BUILD-dos and BUILD-windows)
"""

import binascii
import os
import re
import shutil
import subprocess
import sys
import tempfile

LIST_AREA_SIZE = 55000
STREAM_ROOM = 54993
MARKER = b"*NAMES"
SAMPLE = 2000
PROBE = 64 * 1024 * 1024  # larger than any host's room
REFUSAL = re.compile(rb"holds (\d+) bytes, more than this PC can compare or store \((\d+) bytes\)")

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "dos"))


def camera(i, j, g):
    return ["PHOTOS", "%dCANON" % (100 + i)], "IMG_%04d.JPG" % (g + 1)


def phone(i, j, g):
    # Long names: each is shown and stored under an alias as long as an
    # 8.3 name can be (P, seven hash digits, .JPG).
    return ["PHOTOS", "%dPHONE" % (100 + i)], "PXL_20230514_%09d.jpg" % (g * 7919 % 10**9)


def letters(i, j, g):
    return ["DOCS", "CASE%04d" % i], "LETTER%02d.DOC" % (j + 1)


def clients(i, j, g):
    # Ten years a client: C:\WORK\CLIENTS\CLIENT01\2014\ to ...\2023\.
    return (["WORK", "CLIENTS", "CLIENT%02d" % (i // 10 + 1), "%d" % (2014 + i % 10)],
            "LETTER%02d.DOC" % (j + 1))


def work_tree(i, j, g):
    # The tree of the end-to-end round trip: 20 files in each of 5,000 folders.
    return ["D%05d" % i], "F%05d.TXT" % j


# (shape, example path, files per folder, the folders and name of file j of
# folder i, file g of the tree)
SHAPES = [
    ("camera photos", r"C:\PHOTOS\100CANON\IMG_0001.JPG", 200, camera),
    ("long phone names", r"C:\PHOTOS\100PHONE\PXL_20230514_000000000.jpg", 200, phone),
    ("documents", r"C:\DOCS\CASE0000\LETTER01.DOC", 20, letters),
    ("work folders", r"C:\D00000\F00000.TXT", 20, work_tree),
    ("client folders", r"C:\WORK\CLIENTS\CLIENT01\2014\LETTER01.DOC", 10, clients),
    ("client folders", r"C:\WORK\CLIENTS\CLIENT01\2014\LETTER01.DOC", 5, clients),
]

# ---------------------------------------------------------------- a list laid out as the save lays it out


def extension_layout(n):
    """(H, e): the area index behind the XLS block, and the extension's length."""
    for digits in range(1, 11):
        end = 7 + 4 + len(str(n)) + 1 + digits + 1 + 5 + 1
        length = n - LIST_AREA_SIZE + end
        if len(str(length)) == digits:
            return end, length
    raise ValueError(n)


def with_list(built, n):
    """The program file `built` with a list of `n` bytes (a folder and its
    files, over and over), its extension behind the file's last byte."""
    at = built.index(MARKER)
    prefix, stored, suffix = built[:at], built[at + LIST_AREA_SIZE:at + LIST_AREA_SIZE + 2], built[at + LIST_AREA_SIZE + 2:]
    check = stored[0] | stored[1] << 8
    unit = b"dC:\\WORK\\" + b"".join(b"fFILE%04d.TXT" % k for k in range(200))
    body = (unit * (n // len(unit) + 1))[:n - len(MARKER) - 1] + b"\0"
    end, length = extension_layout(n)
    in_area = LIST_AREA_SIZE - end
    rest = body[in_area:] + b"\0" * 4
    header = b"XLS\x01%d\0%d\0%04x\0\0" % (n, length, binascii.crc_hqx(rest, 0))
    running = binascii.crc_hqx(rest, check)
    closing = next(bytes((b >> 8, b & 0xFF)) for b in range(0x10000)
                   if binascii.crc_hqx(bytes((b >> 8, b & 0xFF)), running) == check)
    return prefix + MARKER + b"\0" + header + body[:in_area] + stored + suffix + rest + closing


# ---------------------------------------------------------------- each host's run


def linux_run(work, program, image, keys):
    """The Linux program with `image` as its list file: (exit code, output)."""
    list_file = os.path.join(work, "list", "TWINLST")
    os.makedirs(os.path.dirname(list_file), exist_ok=True)
    with open(list_file, "wb") as f:
        f.write(image)
    tree = os.path.join(work, "pc")
    os.makedirs(tree, exist_ok=True)
    env = {k: v for k, v in os.environ.items() if not k.startswith("TWINLST_")}
    env.update(HOME=work, TWINLST_DRIVE_C=tree, TWINLST_LIST_FILE=list_file)
    run = subprocess.run([program, "C:"], input=keys, capture_output=True, cwd=tree, env=env, check=False)
    return run.returncode, run.stdout


def windows_runner(work, program):
    """A run of the Windows program under Wine in a prefix of its own, or None without wine."""
    if shutil.which("wine") is None or not os.path.isfile(program):
        return None
    prefix = os.path.join(work, "wine-prefix")
    env = {k: v for k, v in os.environ.items() if not k.startswith("TWINLST_")}
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", HOME=prefix, WINEDLLOVERRIDES="mscoree,mshtml=")
    subprocess.run(["wineboot", "-i"], env=env, capture_output=True, timeout=280, check=True)
    subprocess.run(["wineserver", "-p60"], env=env, timeout=60, check=False)

    def run(image, keys):
        stick = os.path.join(work, "windows")
        os.makedirs(stick, exist_ok=True)
        exe = os.path.join(stick, "TWINLST.EXE")
        with open(exe, "wb") as f:
            f.write(image)
        drives = dict(env, TWINLST_DRIVE_C="Z:" + stick.replace("/", "\\"))
        done = subprocess.run(["wine", exe, "C:"], input=keys, capture_output=True, cwd=stick, env=drives,
                              timeout=600, check=False)
        return done.returncode, done.stdout
    return run


def dos_runner(work, program):
    """A run of the DOS program in DOSBox, or None without dosbox."""
    if shutil.which("dosbox") is None or not os.path.isfile(program):
        return None
    import dosbox_suite  # the DOSBox suite's harness: the stick, the batch, the exit code
    side = dosbox_suite.DosSide(os.path.join(work, "dos"), program, False)
    side.add_tree("PC", dosbox_suite.Tree(dosbox_suite.files("README.TXT")))

    def run(image, keys):
        side.set_program(image)
        r = side.run("PC", ["C:"], keys.decode())
        return r.code, r.output
    return run


def room(run, built):
    """The host's room: what it says when refused a list larger than any, checked by a list of that
    many bytes, which it takes."""
    code, output = run(with_list(built, PROBE), b"n")
    found = REFUSAL.search(output)
    if code != 2 or found is None:
        sys.exit("capacity.py: a list of %d bytes was not refused: exit %d\n%r" % (PROBE, code, output[-2000:]))
    most = int(found.group(2))
    if most <= LIST_AREA_SIZE:  # no room beyond the area: no list longer than it to take
        return most
    code, output = run(with_list(built, most), b"n")
    if code != 1 or b"Okay to begin" not in output:
        sys.exit("capacity.py: a list of %d bytes, the room told, was not taken: exit %d\n%r"
                 % (most, code, output[-2000:]))
    return most


# ---------------------------------------------------------------- the shapes' bytes per file


def make_tree(root, count, per_folder, shape):
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    for g in range(count):
        folders, name = shape(g // per_folder, g % per_folder, g)
        folder = os.path.join(root, *folders)
        os.makedirs(folder, exist_ok=True)
        os.close(os.open(os.path.join(folder, name), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))


def saved_lengths(program):
    """The stream's bytes in the saved area, and the list's with the blocks behind it."""
    with open(program, "rb") as f:
        image = f.read()
    at = image.index(MARKER)
    area = image[at:at + LIST_AREA_SIZE]
    return area.index(b"\0", 6) - 6, len(area.rstrip(b"\0")) + 1


def per_file(work, original, per_folder, shape):
    """(stream bytes per file, the bytes of the list besides its stream)."""
    tree = os.path.join(work, "tree")
    program = os.path.join(work, "twinlst")
    make_tree(tree, SAMPLE, per_folder, shape)
    shutil.copyfile(original, program)
    os.chmod(program, 0o755)
    env = {k: v for k, v in os.environ.items() if not k.startswith("TWINLST_")}
    env.update(HOME=work, TWINLST_DRIVE_C=tree)
    run = subprocess.run([program, "/N1", "C:"], input=b"y", capture_output=True, cwd=tree, env=env, check=False)
    if run.returncode != 0 or b"done." not in run.stdout:
        sys.exit("capacity.py: %d files: exit %d\n%r" % (SAMPLE, run.returncode, run.stdout[-2000:]))
    stream, whole = saved_lengths(program)
    return stream / SAMPLE, whole - stream


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
    original = os.path.join(build, "twinlst")
    if not os.access(original, os.X_OK):
        sys.exit("capacity.py: %s not found; build first" % original)
    with tempfile.TemporaryDirectory() as work:
        with open(original, "rb") as f:
            linux_built = f.read()
        rooms = [("the area", LIST_AREA_SIZE)]
        rooms.append(("Linux", room(lambda image, keys: linux_run(work, original, image, keys), linux_built)))
        for name, runner, program in (("Windows", windows_runner, build + "-windows/TWINLST.EXE"),
                                      ("DOS", dos_runner, build + "-dos/TWINLST.EXE")):
            run = runner(work, program)
            if run is None:
                print("(%s left out: no build or emulator)" % name)
                continue
            with open(program, "rb") as f:
                rooms.append((name, room(run, f.read())))
        for name, most in rooms:
            print("- %s: %d bytes" % (name, most))
        print()
        print("| shape | paths | files per folder | bytes per file | %s |"
              % " | ".join("files (folders) in %s" % name for name, _ in rooms))
        print("|---|---|---|---|%s" % ("---|" * len(rooms)))
        for name, example, per_folder, shape in SHAPES:
            cost, besides = per_file(work, original, per_folder, shape)
            fits = []
            for _, most in rooms:
                files = int((most - len(MARKER) - besides) / cost)
                fits.append("%d (%d)" % (files, (files + per_folder - 1) // per_folder))
            print("| %s | `%s` | %d | %.2f | %s |" % (name, example, per_folder, cost, " | ".join(fits)), flush=True)
    print()
    print("(a plain `twinlst C:`; files that fit: the room less the marker and the blocks behind the stream,"
          " over the bytes per file of %d files saved)" % SAMPLE)


if __name__ == "__main__":
    main()
