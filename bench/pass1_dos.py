#!/usr/bin/env python3
"""Pass 1 against pass 2 of TWINLST.EXE in DOSBox at its default speed.

Three trees of 3,000 files each: in 161 folders, in 600 folders, and all in
one folder (8.3 names; the folders two levels deep); with --files, trees of
that many files (beyond 9,999 with names of 8 characters: 20,000 in 1,000
folders make a list of about 270 KB, which the DOS program holds beyond its
area in memory from DOS).  For each tree one
DOSBox session (cycles as DOSBox sets them by default: about a slow 386 for a
real-mode program) runs a batch file on a fresh copy of the program file:

    TICKS                   the BIOS tick count before
    TWINLST /N1 C:          pass 2: collects the tree and saves the list
    TICKS
    TWINLST /N2 C:          pass 1 against that list: every folder found,
    TICKS                   every file present, no question asked

TICKS.COM (bench/ticks.S, assembled here with llvm-mc and ld.lld) prints the
double word at 0040:006C, 18.2065 ticks a second.  Prints, per tree, the
seconds of each pass and their ratio.  With --linux-exe, the Linux program
runs the same two steps over the same trees too (best wall time of --runs
runs each, the program file copied fresh before each pass 2).

With --in-memory, PROBE.EXE (beside TWINLST.EXE, tests/dos/probe.cc) runs
the two walks in one run instead, pass 2's store and then pass 1's
comparison against the list it stored, and times each itself: the passes
without the loading and the save, for a list the save cannot store.

usage: bench/pass1_dos.py [--dos-exe build-dos/TWINLST.EXE] [--jobs N] [--files 3000] [--in-memory]
                          [--linux-exe build/twinlst [--runs 7] [--linux-only]] [TREE...]
       TREE: the folders of a tree (default 161, 600 and 1)
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
FILES = 3000
TICKS_PER_SECOND = 1193182 / 65536
TICKS_PER_DAY = 0x1800B0
TOP_FOLDERS = 30  # the folders right below the root; the others one level deeper


def build_ticks(work):
    obj = os.path.join(work, "ticks.o")
    com = os.path.join(work, "TICKS.COM")
    llvm_mc = shutil.which("llvm-mc") or shutil.which("llvm-mc-14")
    lld = shutil.which("ld.lld") or shutil.which("ld.lld-14")
    if not llvm_mc or not lld:
        sys.exit("pass1_dos.py: llvm-mc and ld.lld are needed for TICKS.COM")
    subprocess.run([llvm_mc, "-triple", "i386-unknown-none", "-filetype=obj",
                    os.path.join(HERE, "ticks.S"), "-o", obj], check=True)
    subprocess.run([lld, "-m", "elf_i386", "--oformat=binary", "-Ttext=0x100", "-e", "_start", obj, "-o", com],
                   check=True)
    return com


def make_tree(root, folders):
    """FILES files (--files) spread over `folders` folders, the root one of them."""
    os.makedirs(root)
    paths = [root]
    for i in range(1, folders):
        if i <= TOP_FOLDERS:
            path = os.path.join(root, "D%03d" % i)
        else:
            path = os.path.join(paths[1 + (i - TOP_FOLDERS - 1) % TOP_FOLDERS], "S%03d" % i)
        os.mkdir(path)
        paths.append(path)
    name = "F%07d.TXT" if FILES > 9999 else "F%04d.TXT"
    for k in range(FILES):
        with open(os.path.join(paths[k % folders], name % k), "wb") as f:
            f.write(b"x")


PROBE_TIMES = re.compile(rb"probe: pass 2 (\d+) ticks, pass 1 (\d+) ticks")


def session(program, ticks, work, folders, in_memory=False):
    """One DOSBox session over a fresh tree: (pass 2 seconds, pass 1 seconds)."""
    base = os.path.join(work, "tree%d" % folders)
    shutil.rmtree(base, ignore_errors=True)
    tree = os.path.join(base, "pc")
    stick = os.path.join(base, "stick")
    make_tree(tree, folders)
    os.makedirs(stick)
    shutil.copyfile(program, os.path.join(stick, "TWINLST.EXE"))
    shutil.copyfile(ticks, os.path.join(stick, "TICKS.COM"))
    batch = ["@ECHO OFF", "TICKS > TIMES.TXT",
             "TWINLST /N1 C: < KEYS.TXT > PASS2.TXT", "TICKS >> TIMES.TXT",
             "TWINLST /N2 C: < KEYS.TXT > PASS1.TXT", "TICKS >> TIMES.TXT"]
    if in_memory:
        shutil.copyfile(os.path.join(os.path.dirname(program), "PROBE.EXE"), os.path.join(stick, "PROBE.EXE"))
        batch = ["@ECHO OFF", "PROBE PASSES C: < KEYS.TXT > PASSES.TXT"]
    with open(os.path.join(stick, "RUN.BAT"), "wb") as f:
        f.write(("\r\n".join(batch) + "\r\n").encode("ascii"))
    with open(os.path.join(stick, "KEYS.TXT"), "wb") as f:
        f.write(b"y")  # then the end of input: every question reads as no
    conf = os.path.join(base, "dosbox.conf")
    with open(conf, "w") as f:
        f.write("[sdl]\nfullscreen=false\n[mixer]\nnosound=true\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=base)
    subprocess.run(["dosbox", "-noconsole", "-conf", conf, "-c", "mount c %s" % tree, "-c", "mount d %s" % stick,
                    "-c", "d:", "-c", "CALL RUN.BAT", "-c", "exit"],
                   env=env, cwd=base, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=3600, check=False)

    def read(name):
        with open(os.path.join(stick, name), "rb") as f:
            return f.read()
    if in_memory:
        found = PROBE_TIMES.search(read("PASSES.TXT"))
        if not found:
            sys.exit("pass1_dos.py: %d folders: PROBE PASSES did not finish" % folders)
        shutil.rmtree(base, ignore_errors=True)
        return int(found.group(1)) / TICKS_PER_SECOND, int(found.group(2)) / TICKS_PER_SECOND
    stamps = [int(t) for t in read("TIMES.TXT").split()]
    if len(stamps) != 3:
        sys.exit("pass1_dos.py: %d folders: the session did not finish" % folders)
    if b"done." not in read("PASS2.TXT"):
        sys.exit("pass1_dos.py: %d folders: pass 2 saved no list" % folders)
    pass1 = read("PASS1.TXT")
    if b"Delete it ?" in pass1 or b"Not found" in pass1 or b"Comparing file lists" not in pass1:
        sys.exit("pass1_dos.py: %d folders: pass 1 did not find every folder and file" % folders)
    seconds = [((b - a) % TICKS_PER_DAY) / TICKS_PER_SECOND for a, b in zip(stamps, stamps[1:])]
    shutil.rmtree(base, ignore_errors=True)
    return seconds[0], seconds[1]


def linux_session(program, work, folders, runs):
    """The same two steps with the Linux program: (pass 2 seconds, pass 1 seconds)."""
    base = os.path.join(work, "linux%d" % folders)
    shutil.rmtree(base, ignore_errors=True)
    tree = os.path.join(base, "pc")
    make_tree(tree, folders)
    copy = os.path.join(base, "twinlst")
    env = {k: v for k, v in os.environ.items() if not k.startswith("TWINLST_DRIVE_")}
    env.update(HOME=base, TWINLST_DRIVE_C=tree)

    def run(args):
        start = time.perf_counter()
        p = subprocess.run([copy] + args, input=b"y", stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           env=env, cwd=tree, check=False)
        elapsed = time.perf_counter() - start
        if p.returncode != 0:
            sys.exit("pass1_dos.py: the Linux program ended with %d" % p.returncode)
        return elapsed, p.stdout
    best2 = best1 = None
    for _ in range(runs):
        shutil.copyfile(program, copy)
        os.chmod(copy, 0o755)
        t2, out2 = run(["/N1", "C:"])
        t1, out1 = run(["/N2", "C:"])
        if b"done." not in out2 or b"Delete it ?" in out1 or b"Not found" in out1:
            sys.exit("pass1_dos.py: %d folders: the Linux runs did not go as expected" % folders)
        best2 = t2 if best2 is None else min(best2, t2)
        best1 = t1 if best1 is None else min(best1, t1)
    shutil.rmtree(base, ignore_errors=True)
    return best2, best1


def table(title, trees, results):
    print(title)
    print("%-8s %8s %9s %9s %7s" % ("folders", "files", "pass 2 s", "pass 1 s", "1 / 2"))
    for folders, (pass2, pass1) in zip(trees, results):
        print("%-8d %8d %9.3f %9.3f %7.2f" % (folders, FILES, pass2, pass1, pass1 / pass2))


def main():
    global FILES
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dos-exe", default=os.path.join(SOURCE, "build-dos", "TWINLST.EXE"))
    parser.add_argument("--jobs", type=int, default=1, help="DOSBox sessions at once")
    parser.add_argument("--linux-exe", help="the Linux program, timed over the same trees")
    parser.add_argument("--runs", type=int, default=7, help="Linux runs of each step; the best counts")
    parser.add_argument("--linux-only", action="store_true", help="no DOSBox sessions")
    parser.add_argument("--files", type=int, default=3000, help="files of each tree")
    parser.add_argument("--in-memory", action="store_true", help="both walks in one run of PROBE.EXE, no save")
    parser.add_argument("trees", nargs="*", type=int, default=[161, 600, 1])
    args = parser.parse_args()
    FILES = args.files
    work = os.path.join(HERE, "out", "dos")
    os.makedirs(work, exist_ok=True)
    if not args.linux_only:
        dos_sessions(args, work)
    if args.linux_exe:
        linux = [linux_session(os.path.abspath(args.linux_exe), work, n, args.runs) for n in args.trees]
        table("the Linux program, best of %d runs" % args.runs, args.trees, linux)


def dos_sessions(args, work):
    if not shutil.which("dosbox"):
        sys.exit("pass1_dos.py: dosbox is not installed")
    if not os.path.exists(args.dos_exe):
        sys.exit("pass1_dos.py: %s is missing (cmake --preset dos && cmake --build --preset dos)" % args.dos_exe)
    ticks = build_ticks(work)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda n: session(args.dos_exe, ticks, work, n, args.in_memory), args.trees))
    table("%sTWINLST.EXE (%d bytes) in DOSBox, BIOS ticks" % ("PROBE PASSES beside " if args.in_memory else "",
                                                              os.path.getsize(args.dos_exe)), args.trees, results)


if __name__ == "__main__":
    main()
