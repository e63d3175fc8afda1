#!/usr/bin/env bash
# Pass-1 benchmark: the comparison of this PC against a nearly full list
# area, on a tree of the list's own size and on one with ten times as many
# folders, next to the cost of one scan of the area.
#
# Pass 1 finds each directory's record, and each file's within its
# directory's block, through its index of the stored list (begin_comparison);
# without memory for the index, by a scan of the stored stream per directory
# (from its start up to the directory's own record, or all of it for a
# directory that is not stored) and one of the directory's block per file.
# So that these searches, and not the dialogue, make the time:
#   - tree A (600 folders, 3 520 files, one folder of 1 500) is collected by
#     pass 2 into a fresh copy of the program file: about 41 700 bytes of
#     records and the bases of their long names behind them, nearly all of
#     the area;
#   - pass 1 runs with /n2 (no pass 2, the program file is not rewritten)
#     against tree A itself: every directory found, every file present, no
#     question asked;
#   - and against tree B, which is tree A with 5 400 empty folders more (the
#     same generator, seed and sizes, and --extra-folders): ten times as many
#     folders.  The list area cannot hold the paths of 6 000 folders and the
#     files too, so the extra ones are not stored: each is sought in vain
#     (by the scan, through the whole stream) and prints its "Not found on
#     other PC" line, the dearest case of a directory; every file is still
#     present in the list.
# The answers come through a pipe: 'y' to begin, then 'n's in case a
# question came up after all (the script reports any that did).
#
# Runs, each RUNS times (the best wall time counts), then once more under
# /usr/bin/time for the peak resident size:
#   start     /n1 /n2 C:    start-up and command line, no walk;
#   A dirs    /n2 *.XYZ     tree A, every directory compared, no file;
#   A         /n2 C:        tree A, every directory and file compared;
#   B         /n2 C:        tree B.
# From these: the cost of a found directory (A dirs - start), of a file's
# comparison (A - A dirs), of a directory that is not stored (B - A, per
# extra folder).  bench/scan_cost.cc, built here against the same build's
# core library with its compiler flags, times the same compare_record calls
# on the collected list without the walk, through the index and by the
# scan, a bare memchr over the area, and
# the miss keyed on the type byte 'd'.  Peak memory must stay flat from A
# to B.
#
# Then a list far larger than the area: bench/large_list.cc, built the same
# way, collects tree L (5 500 folders, 110 000 files, of which the walk
# takes in about 100 000: the rest lie below dot folders) by pass 2 into
# the list memory, which grows from the area, and compares the same tree
# with it by pass 1, in one process (no start-up, no save), best of 7
# rounds each.  Rule: pass 1 within 2 times pass 2.
#
# Last, the same rule on whole runs of the program with every file stored,
# for walk.sh's tree of 20 000 files and for tree L: pass 2 alone (/n1 C:)
# collecting a copy of the tree into a fresh copy of the program file, its
# save included (past the area the list goes on behind the program part),
# then pass 1 alone (/n2 C:) comparing the tree against that list: the
# list read and checked at start, and the walk twice, once to survey and
# once to offer, which large_list does not do.  Best of RUNS runs each, and
# the peak resident size of both.
#
# usage: bench/pass1.sh [BUILD_DIR]   (default: build; it is built first;
#                                      trees are kept in bench/out/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build=${1:-$source_dir/build}
runs=${RUNS:-7}
out=$here/out

# Tree A, and the folders tree B has in addition.
folders=600
files=3520
big=1500
seed=11
extra=5400
# The stored stream and its long names' bases must nearly fill the area,
# and fit it (54 993 bytes).
min_stream=40000
max_stream=54993

fail() { echo "pass1.sh: $*" >&2; exit 1; }

# ---------------------------------------------------------------- build

if [ -f "$build/CMakeCache.txt" ]; then
  cmake --build "$build" --target twinlst twinlst_core >/dev/null
else
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target twinlst twinlst_core >/dev/null
fi
build=$(cd "$build" && pwd)
program=$build/twinlst
[ -x "$program" ] || fail "$program was not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/core_tool.sh
. "$here/core_tool.sh"
compile_core_tool "$build" "$here/scan_cost.cc" "$work/scan_cost"

# ---------------------------------------------------------------- trees

mkdir -p "$out"
tree_a=$out/pass1-$folders-$files-$big-s$seed
tree_b=$tree_a-x$extra
[ -d "$tree_a" ] || python3 "$here/make_tree.py" "$tree_a" --files "$files" --folders "$folders" \
  --big "$big" --seed "$seed"
[ -d "$tree_b" ] || python3 "$here/make_tree.py" "$tree_b" --files "$files" --folders "$folders" \
  --big "$big" --seed "$seed" --extra-folders "$extra"

# ---------------------------------------------------------------- the list

# Pass 2 on tree A into a fresh copy: the program rewrites its own file.
# The collecting run walks a copy of tree A, so that it counts as the other
# PC: a list saved with the very drive the runs below select (the machine
# block names the folder behind C:) would skip their pass 1.
cp "$program" "$work/twinlst"
cp -a "$tree_a" "$work/other-pc"
(cd "$work/other-pc" && printf 'y' | TWINLST_DRIVE_C=$work/other-pc "$work/twinlst" C: \
  >"$work/collect.txt") ||
  fail "collecting tree A failed (exit $?); see the sizes at the top of the script"
grep -q 'done\.' "$work/collect.txt" || fail "collecting tree A saved no list"

read -r miss found file status bare keyed stream dirs_a stored_files < \
  <("$work/scan_cost" "$work/twinlst" 2>&1 >/dev/null)
read -r miss_i found_i file_i _ < <("$work/scan_cost" "$work/twinlst" index 2>&1 >/dev/null)
if [ "$stream" -lt "$min_stream" ] || [ "$stream" -gt "$max_stream" ]; then
  fail "the stored stream holds $stream bytes, not about 41 700"
fi
sum_before=$(sha256sum <"$work/twinlst")

# ---------------------------------------------------------------- pass 1

answers="y$(printf 'n%.0s' {1..64})"

# measure NAME TREE ARGS...: "seconds peak_kib not_found questions"
measure() {
  local name=$1 tree=$2
  shift 2
  local capture=$work/$name.txt
  local seconds peak
  read -r seconds peak < <(cd "$tree" && TWINLST_DRIVE_C=$tree \
    python3 "$here/best_run.py" "$runs" "$answers" "$capture" "$work/twinlst" "$@")
  echo "$seconds $peak $(grep -c 'Not found on other PC' "$capture" || true)" \
    "$(grep -c 'Delete it ?' "$capture" || true)"
}

compile_core_tool "$build" "$here/large_list.cc" "$work/large_list"
tree_l=$out/large-110000-5500-s13
[ -d "$tree_l" ] || python3 "$here/make_tree.py" "$tree_l" --files 110000 --folders 5500 --seed 13

read -r t_start kb_start _ _ < <(measure start "$tree_a" /n1 /n2 C:)
read -r t_dirs kb_dirs nf_dirs q_dirs < <(measure dirs "$tree_a" /n2 '*.XYZ')
read -r t_a kb_a nf_a q_a < <(measure a "$tree_a" /n2 C:)
read -r t_b kb_b nf_b q_b < <(measure b "$tree_b" /n2 C:)

[ "$(sha256sum <"$work/twinlst")" = "$sum_before" ] || fail "a run under /n2 rewrote the program file"

# ---------------------------------------------------------------- the table

python3 - "$stream" "$dirs_a" "$stored_files" "$miss" "$found" "$file" "$status" "$bare" "$keyed" \
  "$t_start" "$kb_start" "$t_dirs" "$kb_dirs" "$nf_dirs" "$q_dirs" "$t_a" "$kb_a" "$nf_a" "$q_a" \
  "$t_b" "$kb_b" "$nf_b" "$q_b" "$runs" "$miss_i" "$found_i" "$file_i" <<'PY'
import sys
a = sys.argv[1:]
miss_i, found_i, file_i = (float(x) / 1000 for x in a[24:27])  # µs, through the index
stream, dirs_a, files = int(a[0]), int(a[1]), int(a[2])
miss, found, filec, status, bare, keyed = (float(x) / 1000 for x in a[3:9])  # µs
t_start, kb_start = float(a[9]), int(a[10])
runs = [("A dirs", float(a[11]), int(a[12]), int(a[13]), int(a[14]), 0),
        ("A", float(a[15]), int(a[16]), int(a[17]), int(a[18]), files),
        ("B", float(a[19]), int(a[20]), int(a[21]), int(a[22]), files)]
rounds = int(a[23])

print("stored list: %d bytes of records (%d directories, %d files); best of %d runs"
      % (stream, dirs_a, files, rounds))
print()
print("%-7s %6s %6s %6s %9s %9s %9s %9s %9s"
      % ("run", "dirs", "found", "files", "time ms", "-start ms", "us/dir", "us/file", "peak KiB"))
print("%-7s %6s %6s %6s %9.2f %9s %9s %9s %9d" % ("start", "-", "-", "-", t_start * 1e3, "-", "-", "-", kb_start))
for name, t, kb, not_found, _, compared in runs:
    dirs = dirs_a + not_found
    net = (t - t_start) * 1e6
    per_file = "%9.2f" % (net / compared) if compared else "%9s" % "-"
    print("%-7s %6d %6d %6d %9.2f %9.2f %9.2f %s %9d"
          % (name, dirs, dirs_a, compared, t * 1e3, net / 1e3, net / dirs, per_file, kb))
print("(us/dir and us/file: the whole run less start-up, divided by the directories, by the files)")

t_dirs, t_a, t_b = runs[0][1], runs[1][1], runs[2][1]
extra = runs[2][3]
print()
print("%-52s %8s %10s %10s" % ("cost of", "in run", "scan_cost", "by scan"))
print("%-52s %8.2f %10.2f %10.2f" % ("a found directory (walk, status line, search), us",
                                     (t_dirs - t_start) * 1e6 / dirs_a, found_i, found))
print("%-52s %8.3f %10.3f %10.3f" % ("a file's comparison in its block, us", (t_a - t_dirs) * 1e6 / files,
                                     file_i, filec))
if extra:
    print("%-52s %8.2f %10.2f %10.2f" % ("a directory not stored (not in the stream), us",
                                         (t_b - t_a) * 1e6 / extra, miss_i, miss))
print("%-52s %8s %10.2f" % ("  of which the status line alone, us", "", status))
print("%-52s %8s %10.2f" % ("  the same miss keyed on 'd' + path (no console), us", "", keyed))
print("%-52s %8s %10.2f" % ("a bare memchr over the 55 000-byte area, us", "", bare))
print("(in run and scan_cost: through the index, as pass 1 runs; by scan: every search scanning the area)")
print()
questions = sum(r[4] for r in runs)
print("questions asked: %d (expected 0)" % questions)
print("not-found lines in A: %d (expected 0), in B: %d" % (runs[1][3], extra))
peak_a, peak_b = runs[1][2], runs[2][2]
flat = peak_b <= peak_a + max(256, peak_a // 10)
print("peak memory: A %d KiB, B %d KiB (ten times the folders): %s"
      % (peak_a, peak_b, "flat" if flat else "GROWS"))
PY

# ---------------------------------------------------------------- a list beyond the area

read -r l_pass2 l_pass1 l_ratio l_bytes l_dirs l_files l_offers < \
  <(cd "$tree_l" && "$work/large_list" "$tree_l" 2>&1 >/dev/null)
echo
echo "list beyond the area: $l_bytes bytes ($l_dirs directories, $l_files files), in one process, best of 7"
echo "pass 2 ${l_pass2} s, pass 1 ${l_pass1} s: pass 1 / pass 2 = $l_ratio (rule: at most 2.00)" \
  "$(python3 -c "print('ok' if $l_ratio <= 2 else 'TOO SLOW')")"
echo "files pass 1 would offer: $l_offers (expected 0)"

# ---------------------------------------------------------------- whole runs with every file stored

# Pass 2 walks a copy of the tree, so that pass 1 on the tree itself counts
# the list as the other PC's.
tree_20k=$out/tree-20k
[ -d "$tree_20k" ] || python3 "$here/make_tree.py" "$tree_20k" --files 20000 --folders 200 --big 6000 --seed 7

echo
echo "whole runs, every file stored, best of $runs: pass 2 (/n1 C:, with its save), then pass 1 (/n2 C:)" \
  "against the list it saved"
printf '%-22s %9s %10s %10s %7s %11s %11s %10s %4s %4s\n' tree "list B" "pass 2 s" "pass 1 s" \
  ratio "pass 2 KiB" "pass 1 KiB" verdict "nf" "q"
for tree in "$tree_20k" "$tree_l"; do
  name=$(basename "$tree")
  rm -rf "$work/other-pc"
  cp -a "$tree" "$work/other-pc"
  cp "$program" "$work/collector"
  read -r w_pass2 w_kb2 < <(cd "$work/other-pc" && TWINLST_DRIVE_C=$work/other-pc FRESH_COPY=$program \
    python3 "$here/best_run.py" "$runs" y "$work/collect.txt" "$work/collector" /n1 C:)
  grep -q 'done\.' "$work/collect.txt" || fail "collecting $name saved no list"
  saved=$(stat -c %s "$work/collector")
  cp "$work/collector" "$work/twinlst"
  read -r w_pass1 w_kb1 w_nf w_q < <(measure "whole-$name" "$tree" /n2 C:)
  [ "$(stat -c %s "$work/twinlst")" = "$saved" ] || fail "a run under /n2 rewrote the program file"
  w_ratio=$(python3 -c "print('%.2f' % ($w_pass1 / $w_pass2))")
  printf '%-22s %9d %10s %10s %7s %11s %11s %10s %4s %4s\n' "$name" \
    $((saved - $(stat -c %s "$program") + 55000)) "$w_pass2" "$w_pass1" "$w_ratio" "$w_kb2" "$w_kb1" \
    "$(python3 -c "print('ok' if $w_ratio <= 2 else 'TOO_SLOW')")" "$w_nf" "$w_q"
done
echo "(list B: the area and what the program file grew by; nf: not-found lines, q: questions, both expected 0)"
