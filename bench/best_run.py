#!/usr/bin/env python3
"""Runs a command several times and prints its best wall time and peak memory.

The command gets INPUT on a pipe (its answers), its standard output goes to
/dev/null in the timed runs; one more run under /usr/bin/time gives the peak
resident size (a child's ru_maxrss seen from python would start at python's
own size) and leaves its standard output in CAPTURE, for the caller to count
lines in.  Every run must end with exit code 0.

Prints one line: best seconds, peak KiB.

usage: best_run.py RUNS INPUT CAPTURE COMMAND [ARG...]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def run(command, data, stdout, program=None):
    """One run; (wall seconds, ru_maxrss KiB).  Ends the script on a failure.

    With FRESH_COPY set, that file is copied over `program` first, so that a
    program file that rewrites itself starts every run from the same list."""
    if program and os.environ.get("FRESH_COPY"):
        shutil.copyfile(os.environ["FRESH_COPY"], program)
    start = time.perf_counter()
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=stdout,
                             stderr=subprocess.DEVNULL)
    try:
        child.stdin.write(data)
        child.stdin.close()
    except BrokenPipeError:
        pass  # the program ended before it read all the answers
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("best_run.py: %s ended with %d" % (command[0], code))
    return elapsed, usage.ru_maxrss


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__.strip().splitlines()[-1])
    runs, data, capture, command = int(sys.argv[1]), sys.argv[2].encode(), sys.argv[3], sys.argv[4:]
    best = min(run(command, data, subprocess.DEVNULL, command[0])[0] for _ in range(runs))
    with open(capture, "wb") as out:
        if shutil.which("time", path="/usr/bin"):
            with tempfile.NamedTemporaryFile("r") as report:
                run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command, data, out, command[0])
                peak = int(report.read().split()[-1])
        else:
            peak = run(command, data, out, command[0])[1]
    print("%.6f %d" % (best, peak))


if __name__ == "__main__":
    main()
