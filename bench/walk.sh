#!/usr/bin/env bash
# Walk benchmark: pass 2 of the program over a large tree, next to find(1)
# listing the same tree with the fields a directory search reports.
#
# Trees: one of 20 000 files and one of 200 000 files (about 2 000 folders,
# mixed names, dot folders, a few folders of several thousand entries), and
# between them pass1.sh's tree L (110 000 files in 5 500 folders, of which
# the walk takes in 100 528 files in 5 031 folders: the rest lie below dot
# folders), the tree of 100 000 files.  For each it runs, side by side and
# each a few times (the best time counts):
#   - pass 2 with the selection *.XYZ (every folder stored, no file), 'y'
#     answered through a pipe, on a fresh copy of the program file each time
#     (the program rewrites its own file);
#   - pass 2 with the selection C: (every folder and every file stored: past
#     the area the list goes on behind the program part), the same way;
#   - find DIR -printf '%m %T@ %s %p\n' >/dev/null;
# and prints the times, their ratios to find's, the peak memory sizes and
# the bytes the saved program file grew by (the list past the area).  Rule:
# every pass 2 at or below 0.4 of find's time.  Last, for each tree, what
# storing every file adds to the peak over storing the folders alone, per
# byte of the list past the area: the list memory doubles as it grows (the
# heap grows its block in place where it can, else holds the old block
# beside the new one for the copy), so the run's memory grows with the
# list, by at most 3 bytes a byte (1.5 rooms of less than twice the list);
# a factor above that is memory growing faster.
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

# Trees, made once and kept: name, files, folders, big folder sizes (- for
# none), seed.  Tree L is made as pass1.sh makes it.
trees=(
  "tree-20k 20000 200 6000 7"
  "large-110000-5500-s13 110000 5500 - 13"
  "tree-200k 200000 2000 6000,4000,3000 7"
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

built_size=$(stat -c %s "$program")
peaks=()  # "tree peak_kib grown_bytes" of each selection and tree, in turn
printf '%-22s %7s %7s %6s %10s %10s %6s %12s %10s %10s\n' \
  tree files folders select "twinlst s" "find s" ratio "twinlst KiB" "find KiB" "list+ B"
for row in "${trees[@]}"; do
  read -r name files folders big seed <<<"$row"
  [ "$big" = - ] && big=""
  tree=$out/$name
  if [ ! -d "$tree" ]; then
    python3 "$here/make_tree.py" "$tree" --files "$files" --folders "$folders" --big "$big" --seed "$seed"
  fi
  read -r find_s find_kb < <(measure "" find "$tree" -printf '%m %T@ %s %p\n')
  for selection in '*.XYZ' C:; do
    cp "$program" "$work/twinlst"
    read -r prog_s prog_kb < <(cd "$tree" && TWINLST_DRIVE_C=$tree FRESH_COPY=$program \
      measure y "$work/twinlst" "$selection")
    grown=$(($(stat -c %s "$work/twinlst") - built_size))  # the last run's save stays there
    ratio=$(python3 -c "print('%.2f' % ($prog_s / $find_s))")
    printf '%-22s %7d %7d %6s %10s %10s %6s %12s %10s %10d\n' "$name" "$files" "$folders" \
      "$selection" "$prog_s" "$find_s" "$ratio" "$prog_kb" "$find_kb" "$grown"
    peaks+=("$name $prog_kb $grown")
  done
done

python3 - "${peaks[@]}" <<'PY'
import sys
runs = [a.split() for a in sys.argv[1:]]
for (name, kb_dirs, _), (_, kb_all, grown) in zip(runs[::2], runs[1::2]):
    added, grown_kb = int(kb_all) - int(kb_dirs), int(grown) / 1024
    factor = added / grown_kb
    print("%s: every file stored adds %d KiB to the peak, for %.0f KiB of list past the area: "
          "%.2f a byte (%s)" % (name, added, grown_kb, factor,
                                "grows with the list" if factor <= 3 else "GROWS FASTER"))
PY
