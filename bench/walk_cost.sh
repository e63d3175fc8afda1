#!/usr/bin/env bash
# Walk-cost benchmark: the walk's directory searches through the host layer
# next to a bare getdents listing of the same tree (bench/walk_cost.cc),
# on the trees of bench/walk.sh.  Prints, per tree: bare seconds, walk
# seconds, their ratio, and the entries each saw.
#
# usage: bench/walk_cost.sh [BUILD_DIR]   (default: build; trees are kept in bench/out/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
out=$here/out

cmake --build "$build" --target twinlst_core >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/core_tool.sh
. "$here/core_tool.sh"
compile_core_tool "$build" "$here/walk_cost.cc" "$work/walk_cost"

mkdir -p "$out"
printf '%-10s %8s %8s %6s %9s %9s\n' tree "bare s" "walk s" ratio "bare ent" "walk ent"
for spec in "tree-20k 20000 200 6000" "tree-200k 200000 2000 6000,4000,3000"; do
  read -r name files folders big <<<"$spec"
  tree=$out/$name
  if [ ! -d "$tree" ]; then
    python3 "$here/make_tree.py" "$tree" --files "$files" --folders "$folders" --big "$big" --seed 7
  fi
  read -r bare walk ratio bare_entries walk_entries < <("$work/walk_cost" "$tree")
  printf '%-10s %8s %8s %6s %9s %9s\n' "$name" "$bare" "$walk" "$ratio" "$bare_entries" "$walk_entries"
done
