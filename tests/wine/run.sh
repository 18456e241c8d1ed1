#!/bin/sh
# Runs a Windows program under Wine in the given prefix: run.sh [--win64] PREFIX PROGRAM [ARGS...]
# The prefix is made on first use (prepare-prefix.sh), for 32-bit programs, or with --win64 for
# 64-bit ones. Wine's own diagnostics are off, so that the program's output is all there is.
set -eu
arch=win32
if [ "$1" = --win64 ]; then
  arch=win64
  shift
fi
prefix=$1
shift
"$(dirname "$0")/prepare-prefix.sh" "--$arch" "$prefix"
export WINEPREFIX="$prefix" WINEARCH=$arch WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

# Wine's server and its system programs (services.exe, winedevice.exe) are started by the first
# program that needs them, and they keep that program's standard output and error open until
# they end. A test runner that reads a test's output to its end would then wait seconds for
# every test that happened to come first. So they are started here, without any test's output:
# a server that stays 10 s after its last program (the packaged one ends at once, and the next
# program waits seconds for a new one), then one empty program that brings up the rest.
# The lock keeps parallel tests from starting them twice; status 0 means a new server.
exec 8>"$prefix.server.lock"
flock 8
# The lock's descriptor is closed for them: a server that kept it would hold the lock for life.
if wineserver -p10 </dev/null >/dev/null 2>&1 8>&-; then
  wine cmd /c exit </dev/null >/dev/null 2>&1 8>&- || true
fi
exec 8>&-
exec wine "$@"
