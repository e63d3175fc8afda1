# Sourced by the benchmarks that time the core from inside: compiles one
# benchmark source against the build's core library, with the build's own
# compiler and flags, so that it measures what the program runs.
#
# compile_core_tool BUILD_DIR SOURCE OUTPUT: fails (exit 1) on a sanitizer
# build, whose times would mean nothing.
compile_core_tool() {
  local build=$1 source=$2 output=$3
  local source_dir
  source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
  if [ "$(cache_value TWINLST_SANITIZE)" = ON ]; then
    echo "$(basename "$0"): $build is a sanitizer build; times would mean nothing" >&2
    exit 1
  fi
  local build_type cxx cxx_flags
  build_type=$(cache_value CMAKE_BUILD_TYPE)
  cxx=$(cache_value CMAKE_CXX_COMPILER)
  cxx_flags="$(cache_value CMAKE_CXX_FLAGS) $(cache_value "CMAKE_CXX_FLAGS_${build_type^^}")"
  # shellcheck disable=SC2086  # the flags are words
  "$cxx" -std=c++20 $cxx_flags -Wall -Wextra -I"$source_dir" "$source" "$build/libtwinlst_core.a" -lutf8proc -o "$output"
}
