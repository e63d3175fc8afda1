#!/usr/bin/env bash
# Walk benchmark of the Windows program under Wine: pass 2 over walk.sh's
# tree of 20 000 files and over pass1.sh's tree L (110 000 files in 5 500
# folders, of which the walk takes in 100 528 files in 5 031 folders: the
# rest lie below dot folders), next to `cmd /c dir /s /b` listing the same
# tree, all under Wine in one fresh prefix and one run of this script, so
# that their ratio holds whatever Wine and the machine cost.
#
#   - pass 2 with the selection *.XYZ (every folder stored, no file) and
#     with C: (every folder and every file stored: past the area the list
#     goes on behind the program part), 'y' answered through a pipe, on a
#     fresh copy of the joined TWINLST.EXE each time (the program rewrites
#     its own file), the tree mapped as C: through TWINLST_DRIVE_C;
#   - cmd /c dir /s /b over the same tree (Wine's drive Z:), its output to
#     /dev/null.
# Each runs a few times (the best time counts); both include Wine's start of
# a program, which a started wineserver keeps small.  Prints, for each tree
# and selection, the lines dir lists, both times, their ratio and the bytes
# the saved program file grew by (the list past the area).
#
# usage: bench/wine_walk.sh [WINDOWS_BUILD_DIR]   (default: build-windows;
#        the trees are kept in bench/out/, the prefix is a temporary folder)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-windows}" && pwd)
program=$build/TWINLST.EXE
runs=${RUNS:-5}
out=$here/out
[ -f "$program" ] || { echo "wine_walk.sh: $program not found; cmake --build --preset windows first" >&2; exit 1; }
command -v wine >/dev/null || { echo "wine_walk.sh: wine is not installed" >&2; exit 1; }
mkdir -p "$out"
# The trees, made once and kept, as walk.sh and pass1.sh make them.
tree_20k=$out/tree-20k
tree_l=$out/large-110000-5500-s13
[ -d "$tree_20k" ] || python3 "$here/make_tree.py" "$tree_20k" --files 20000 --folders 200 --big 6000 --seed 7
[ -d "$tree_l" ] || python3 "$here/make_tree.py" "$tree_l" --files 110000 --folders 5500 --seed 13

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all HOME=$work WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -p >/dev/null 2>&1 || true  # stays until the end of the script (or says it is running)

wine_path() { echo "Z:${1//\//\\}"; }  # a folder as Wine's drive Z: shows it

# The program's run: a fresh copy of the program file, then pass 2 in
# folder $1 (drive C: $2) with the selection $3.
cat >"$work/pass2" <<EOF
#!/bin/sh
cp "$program" "$work/TWINLST.EXE"
cd "\$1" && TWINLST_DRIVE_C="\$2" exec wine "$work/TWINLST.EXE" "\$3"
EOF
cat >"$work/dir" <<'EOF'
#!/bin/sh
exec wine cmd /c dir /s /b "$1"
EOF
chmod +x "$work/pass2" "$work/dir"

measure() {
  local input=$1
  shift
  python3 "$here/best_run.py" "$runs" "$input" /dev/null "$@" | cut -d' ' -f1
}

built_size=$(stat -c %s "$program")
# Wine's first loads of the program and of cmd.
"$work/pass2" "$tree_20k" "$(wine_path "$tree_20k")" '*.XYZ' </dev/null >/dev/null 2>&1 || true
"$work/dir" "$(wine_path "$tree_20k")" >/dev/null 2>&1
printf '%-22s %6s %9s %12s %12s %7s %10s\n' tree select "dir lines" "twinlst s" "dir s" ratio "list+ B"
for tree in "$tree_20k" "$tree_l"; do
  wtree=$(wine_path "$tree")
  dir_s=$(measure "" "$work/dir" "$wtree")
  lines=$("$work/dir" "$wtree" | wc -l)
  for selection in '*.XYZ' C:; do
    prog_s=$(measure y "$work/pass2" "$tree" "$wtree" "$selection")
    grown=$(($(stat -c %s "$work/TWINLST.EXE") - built_size))  # the last run's save stays there
    ratio=$(python3 -c "print('%.2f' % ($prog_s / $dir_s))")
    printf '%-22s %6s %9d %12s %12s %7s %10d\n' "$(basename "$tree")" "$selection" "$lines" \
      "$prog_s" "$dir_s" "$ratio" "$grown"
  done
done
