#!/usr/bin/env bash
# scripts/setup.sh run, on small projects copied beside a copy of the
# script: a build that fails and a build that makes no game each end with
# code 1 and a line that names the build's log, which holds the build's
# output; a build that makes the game starts it. Nothing is installed: a
# stand-in dpkg-query answers that every package is there, and a stand-in
# apt-get fails the test if it is ever called.
#
#   setup_test.sh <scripts/setup.sh>
set -euo pipefail

fail() {
  echo "setup_test: FAIL: $*" >&2
  exit 1
}

[ $# -eq 1 ] || fail "usage: $0 <scripts/setup.sh>"
script=$(readlink -f "$1")
[ -f "$script" ] || fail "no script at $1"
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel_setup_test.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "apt-get called: $*" >&2\nexit 99\n' >"$work/bin/apt-get"
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"

# A project whose CMakeLists.txt body is $2, with the script in scripts/.
project() {
  mkdir -p "$work/$1/scripts"
  cp "$script" "$work/$1/scripts/setup.sh"
  printf 'cmake_minimum_required(VERSION 3.16)\nproject(setup_case NONE)\n%s\n' "$2" >"$work/$1/CMakeLists.txt"
}

# Runs "setup.sh run" in project $1; sets rc, out (standard output) and err.
run() {
  rc=0
  (cd "$work/$1" && PATH="$work/bin:$PATH" bash scripts/setup.sh run >"$work/$1.out" 2>"$work/$1.err") || rc=$?
  out=$(cat "$work/$1.out")
  err=$(cat "$work/$1.err")
}

# The failure cases: what the build prints, and what its CMakeLists holds.
failures=(
  "broken|the build breaks here|message(FATAL_ERROR \"the build breaks here\")"
  "no_game|nothing to build|message(STATUS \"nothing to build\")"
)
for entry in "${failures[@]}"; do
  IFS='|' read -r name printed body <<<"$entry"
  project "$name" "$body"
  run "$name"
  log="$work/$name/build/setup-build.log"
  [ "$rc" = 1 ] || fail "$name: exit code $rc, not 1 ($err)"
  grep -qxF "setup: the build failed; its output is in $log" <<<"$err" ||
    fail "$name: no line naming the build's log on standard error: $err"
  grep -q "not part of this build" <<<"$out$err" && fail "$name: still says the game is not part of the build"
  grep -q "apt-get called" <<<"$err" && fail "$name: tried to install packages"
  [ -f "$log" ] || fail "$name: no log at $log"
  grep -qF "$printed" "$log" || fail "$name: the log lacks the build's output '$printed'"
  grep -qF "$printed" <<<"$out$err" || fail "$name: the build's output did not show as it ran"
done

# A build that makes the game: the script starts it.
project good 'file(WRITE ${CMAKE_BINARY_DIR}/stage/vantrel "#!/bin/sh\necho the game runs\n")
file(COPY ${CMAKE_BINARY_DIR}/stage/vantrel DESTINATION ${CMAKE_BINARY_DIR}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)'
run good
[ "$rc" = 0 ] || fail "good: exit code $rc ($err)"
grep -qx "the game runs" <<<"$out" || fail "good: the game did not start: $out"
grep -q "build failed" <<<"$err" && fail "good: reports a failed build: $err"
echo "setup_test: passed"
