#!/usr/bin/env bash
# Walk benchmark of the Windows program under Wine: pass 2 over the tree of
# 20 000 files of walk.sh, next to `cmd /c dir /s /b` listing the same tree,
# both under Wine in one fresh prefix and one run of this script, so that
# their ratio holds whatever Wine and the machine cost.
#
#   - pass 2 with the selection *.XYZ (every folder stored, no file: 20 000
#     names do not fit the list), 'y' answered through a pipe, on a fresh
#     copy of the joined TWINLST.EXE each time (the program rewrites its own
#     file), the tree mapped as C: through TWINLST_DRIVE_C;
#   - cmd /c dir /s /b over the same tree (Wine's drive Z:), its output to
#     /dev/null.
# Each runs a few times (the best time counts); both include Wine's start of
# a program, which a started wineserver keeps small. Prints both times and
# their ratio.
#
# usage: bench/wine_walk.sh [WINDOWS_BUILD_DIR]   (default: build-windows;
#        the tree is kept in bench/out/, the prefix is a temporary folder)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-windows}" && pwd)
program=$build/TWINLST.EXE
runs=${RUNS:-5}
out=$here/out
tree=$out/tree-20k
[ -f "$program" ] || { echo "wine_walk.sh: $program not found; cmake --build --preset windows first" >&2; exit 1; }
command -v wine >/dev/null || { echo "wine_walk.sh: wine is not installed" >&2; exit 1; }
mkdir -p "$out"
if [ ! -d "$tree" ]; then  # the same tree as walk.sh's
  python3 "$here/make_tree.py" "$tree" --files 20000 --folders 200 --big 6000 --seed 7
fi

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all HOME=$work WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -p >/dev/null 2>&1 || true  # stays until the end of the script (or says it is running)

wtree="Z:${tree//\//\\}"  # the tree as Wine's drive Z: shows it

# The program's run: a fresh copy of the program file, then pass 2.
cat >"$work/pass2" <<EOF
#!/bin/sh
cp "$program" "$work/TWINLST.EXE"
cd "$tree" && TWINLST_DRIVE_C='$wtree' exec wine "$work/TWINLST.EXE" '*.XYZ'
EOF
cat >"$work/dir" <<EOF
#!/bin/sh
exec wine cmd /c dir /s /b '$wtree'
EOF
chmod +x "$work/pass2" "$work/dir"

measure() {
  local input=$1
  shift
  python3 "$here/best_run.py" "$runs" "$input" /dev/null "$@" | cut -d' ' -f1
}

"$work/pass2" </dev/null >/dev/null 2>&1 || true  # Wine's first loads of the program and of cmd
"$work/dir" >/dev/null 2>&1
prog_s=$(measure y "$work/pass2")
dir_s=$(measure "" "$work/dir")
lines=$("$work/dir" | wc -l)
ratio=$(python3 -c "print('%.2f' % ($prog_s / $dir_s))")
printf '%-10s %8s %12s %12s %7s\n' tree "dir lines" "twinlst s" "dir s" ratio
printf '%-10s %8d %12s %12s %7s\n' tree-20k "$lines" "$prog_s" "$dir_s" "$ratio"
