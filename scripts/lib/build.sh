# Shared by scripts/run, install, package and test (sourced): a line per
# phase on standard error, the compiler cache, the configure and build
# steps with CMake's and Ninja's own output.
# The caller sets `script` (its name, which starts each line).

say() {
  printf '%s: %s\n' "$script" "$*" >&2
}

# CMake arguments that put ccache (Debian's package) in front of the
# compilers when it is installed: a fresh tree of sources built before then
# takes a fraction of the time.
compiler_launcher=()
if command -v ccache >/dev/null 2>&1; then
  compiler_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# install_packages [--build]: the Debian packages that building (and, without
# --build, testing) needs.
install_packages() {
  say "checking the Debian packages (scripts/install-deps${*:+ $*})"
  scripts/install-deps "$@"
}

# configure_tree DIR DESCRIPTION CMAKE_ARGUMENTS...
configure_tree() {
  local dir=$1 description=$2
  shift 2
  local cache=without
  [ ${#compiler_launcher[@]} -gt 0 ] && cache=with
  say "configuring $dir ($description, $cache ccache)"
  cmake -S . -B "$dir" -G Ninja "${compiler_launcher[@]}" "$@"
}

# build_tree DIR JOBS FRESH_MINUTES [TARGET...]: FRESH_MINUTES is what a
# fresh tree takes on a quiet 8-core machine without ccache ("": not measured).
build_tree() {
  local dir=$1 jobs=$2 minutes=$3
  shift 3
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  if [ -f "$dir/.ninja_log" ]; then
    say "building $dir with $jobs jobs (only what changed)"
  elif [ -z "$minutes" ]; then
    say "building $dir with $jobs jobs"
  else
    say "building $dir with $jobs jobs: a fresh tree takes about $minutes min on a quiet 8-core machine, far less from ccache"
  fi
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}
