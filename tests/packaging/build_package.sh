#!/bin/sh
# build_package.sh CPACK BUILD OUT: the package cpack makes from the build
# folder BUILD, written to OUT and unpacked into OUT/root.
set -eu
rm -rf "$3"
mkdir -p "$3"
if ! "$1" -G DEB -B "$3" --config "$2/CPackConfig.cmake" >"$3/cpack.log" 2>&1; then
  cat "$3/cpack.log"
  exit 1
fi
dpkg-deb -x "$3"/kestrel_*_amd64.deb "$3/root"
