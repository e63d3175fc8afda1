#!/usr/bin/env python3
"""Capacity: how many files of a given shape of tree the list holds.

For each shape below it finds the largest number of files whose list fits
in the program file: a tree of that many files is made in a temporary
folder, mapped as drive C:, and a fresh copy of the program file runs
`/N1 C:` on it ('y' answered through a pipe).  The run either saves its
list ("done.") or stops at "Buffer Overflow"; a binary search on the count
finds the border.  Every file is empty: only names count.

The run selects `C:`, so the figures are those of a plain `twinlst C:`.
Other names given on the command line, /X names included, take room of
their own in the program file.

Prints a table (Markdown): the shape, its paths, the files that fit, the
bytes their list takes of the 54,993 and the bytes per file.

usage: bench/capacity.py [BUILD_DIR]   (default: build, a built program)
"""

import os
import shutil
import subprocess
import sys
import tempfile

STREAM_ROOM = 54993
MARKER = b"*NAMES"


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


# (shape, example path, files per folder, the folders and name of file j of
# folder i, file g of the tree)
SHAPES = [
    ("camera photos", r"C:\PHOTOS\100CANON\IMG_0001.JPG", 200, camera),
    ("long phone names", r"C:\PHOTOS\100PHONE\PXL_20230514_000000000.jpg", 200, phone),
    ("documents", r"C:\DOCS\CASE0000\LETTER01.DOC", 20, letters),
    ("client folders", r"C:\WORK\CLIENTS\CLIENT01\2014\LETTER01.DOC", 10, clients),
    ("client folders", r"C:\WORK\CLIENTS\CLIENT01\2014\LETTER01.DOC", 5, clients),
]


def make_tree(root, count, per_folder, shape):
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    for g in range(count):
        folders, name = shape(g // per_folder, g % per_folder, g)
        folder = os.path.join(root, *folders)
        os.makedirs(folder, exist_ok=True)
        os.close(os.open(os.path.join(folder, name), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))


def stream_length(program):
    """The bytes of records the saved program file holds."""
    with open(program, "rb") as f:
        image = f.read()
    area = image.index(MARKER)
    return image.index(b"\0", area + 6) - (area + 6)


def fits(work, original, count, per_folder, shape):
    """None when the list of `count` files overflows, else its length."""
    tree = os.path.join(work, "tree")
    program = os.path.join(work, "twinlst")
    make_tree(tree, count, per_folder, shape)
    shutil.copyfile(original, program)
    os.chmod(program, 0o755)
    env = {k: v for k, v in os.environ.items() if not k.startswith("TWINLST_DRIVE_")}
    env["TWINLST_DRIVE_C"] = tree
    run = subprocess.run([program, "/N1", "C:"], input=b"y", capture_output=True, cwd=tree,
                         env=env, check=False)
    out = run.stdout.decode("latin-1")
    if run.returncode == 1 and "Buffer Overflow" in out:
        return None
    if run.returncode == 0 and "done." in out:
        return stream_length(program)
    sys.exit("capacity.py: %d files: exit %d\n%s%s"
             % (count, run.returncode, out, run.stderr.decode("latin-1")))


def largest_fit(work, original, per_folder, shape):
    """(files, stream bytes) of the largest tree of the shape that fits."""
    fit, fit_bytes, over = 0, 0, 1024
    while True:
        length = fits(work, original, over, per_folder, shape)
        if length is None:
            break
        fit, fit_bytes, over = over, length, over * 2
    while over - fit > 1:
        middle = (fit + over) // 2
        length = fits(work, original, middle, per_folder, shape)
        if length is None:
            over = middle
        else:
            fit, fit_bytes = middle, length
    return fit, fit_bytes


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build")
    original = os.path.abspath(os.path.join(build, "twinlst"))
    if not os.access(original, os.X_OK):
        sys.exit("capacity.py: %s not found; build first" % original)
    print("| shape | paths | files per folder | files that fit | list bytes | bytes per file |")
    print("|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for name, example, per_folder, shape in SHAPES:
            files, length = largest_fit(work, original, per_folder, shape)
            print("| %s | `%s` | %d | %d | %d | %.2f |"
                  % (name, example, per_folder, files, length, length / files), flush=True)
    print()
    print("(a plain `twinlst C:`; the list has room for %d bytes)" % STREAM_ROOM)


if __name__ == "__main__":
    main()
