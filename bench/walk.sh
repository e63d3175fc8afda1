#!/usr/bin/env bash
# Walk benchmark: pass 2 of the program over a large tree, next to find(1)
# listing the same tree with the fields a directory search reports.
#
# For a tree of 20 000 files and one of 200 000 files (about 2 000 folders,
# mixed names, dot folders, a few folders of several thousand entries) it
# runs, side by side and each a few times (the best time counts):
#   - pass 2 with the selection *.XYZ (every folder stored, no file), 'y'
#     answered through a pipe, on a fresh copy of the program file each time
#     (the program rewrites its own file);
#   - find DIR -printf '%m %T@ %s %p\n' >/dev/null;
# and prints both times, their ratio and both peak memory sizes.
#
# usage: bench/walk.sh [BUILD_DIR]   (default: build; trees are kept in bench/out/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
program=$build/twinlst
runs=${RUNS:-5}
out=$here/out
[ -x "$program" ] || { echo "walk.sh: $program not found; build first" >&2; exit 1; }
mkdir -p "$out"

# Trees, made once and kept: name, files, folders, big folder sizes.
trees=(
  "tree-20k 20000 200 6000"
  "tree-200k 200000 2000 6000,4000,3000"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs its arguments `runs` times with the given standard input and prints
# the best wall time in seconds and the peak resident size in KiB.
measure() {
  local input=$1
  shift
  python3 "$here/best_run.py" "$runs" "$input" /dev/null "$@"
}

printf '%-10s %8s %8s %10s %10s %7s %12s %10s\n' \
  tree files folders "twinlst s" "find s" ratio "twinlst KiB" "find KiB"
for spec in "${trees[@]}"; do
  read -r name files folders big <<<"$spec"
  tree=$out/$name
  if [ ! -d "$tree" ]; then
    python3 "$here/make_tree.py" "$tree" --files "$files" --folders "$folders" --big "$big" --seed 7
  fi
  cp "$program" "$work/twinlst"
  read -r prog_s prog_kb < <(cd "$tree" && TWINLST_DRIVE_C=$tree FRESH_COPY=$program \
    measure y "$work/twinlst" '*.XYZ')
  read -r find_s find_kb < <(measure "" find "$tree" -printf '%m %T@ %s %p\n')
  ratio=$(python3 -c "print('%.2f' % ($prog_s / $find_s))")
  printf '%-10s %8d %8d %10s %10s %7s %12s %10s\n' \
    "$name" "$files" "$folders" "$prog_s" "$find_s" "$ratio" "$prog_kb" "$find_kb"
done
