#!/bin/sh
# Makes the Wine prefix that the Windows test programs run in, once:
#   prepare-prefix.sh [--win32|--win64] PREFIX     (32-bit by default)
# A new prefix takes Wine a while to set up; its output goes to PREFIX.log, not to the test
# log. Safe to call from several tests at once: the first one builds the prefix, the others
# wait for it.
set -eu
arch=win32
case $1 in
  --win32) shift ;;
  --win64) arch=win64; shift ;;
esac
prefix=$1
ready="$prefix/.curves-ready"
[ -f "$ready" ] && exit 0

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -f "$ready" ] && exit 0

export WINEPREFIX="$prefix" WINEARCH=$arch WINEDEBUG=-all
# No Mono or Gecko: their installers would ask to download, and the tests need neither.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
if ! { wineboot --init && wineserver --wait; } >"$prefix.log" 2>&1; then
  echo "wineboot failed for $prefix; see $prefix.log" >&2
  exit 1
fi
touch "$ready"
