#!/bin/sh
# Runs a Windows program under Wine in the given prefix: run.sh PREFIX PROGRAM [ARGUMENTS...]
# The prefix is made on first use (prepare-prefix.sh). Wine's own diagnostics are off, so that
# the program's output is all there is.
set -eu
prefix=$1
shift
"$(dirname "$0")/prepare-prefix.sh" "$prefix"
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
exec wine "$@"
