#!/usr/bin/env bash
# Installs the Debian packages a target needs, only when some are missing.
#   scripts/install-deps.sh build|run|test|assets|web|deb
set -euo pipefail

build=(cmake make g++ pkg-config libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev
       libgl1-mesa-dri libegl1 libegl-mesa0 libmpg123-dev libgtk-3-dev libpng-dev)
# ffmpeg encodes captures (make run without a display, the capture tests, make bench).
# GNU parallel, ssh and rsync spread a capture over cores and hosts (scripts/capture-farm.sh).
run=(ffmpeg parallel openssh-client rsync)
# sway (headless), Xwayland and grim: the window tests on a Wayland desktop;
# PulseAudio and numpy: scripts/av-offset.sh.
test=(ffmpeg libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool lame clang valgrind
      sway xwayland grim python3 python3-numpy pulseaudio pulseaudio-utils
      libclang-rt-14-dev libturbojpeg0-dev libstb-dev
      parallel openssh-client openssh-server rsync)
assets=(lame sox imagemagick fonts-dejavu-core python3)
# The manual pages (scdoc), the package (make deb: dpkg-shlibdeps finds ELF
# files with `file`) and its checks in make test (man --warnings needs groff).
package=(scdoc dpkg-dev file lintian desktop-file-utils appstream man-db groff-base)
# The browser build (make web) and its test in headless Chromium.
web=(cmake make emscripten chromium python3 nodejs)

case "${1:-build}" in
  build)  want=("${build[@]}") ;;
  run)    want=("${build[@]}" "${run[@]}") ;;
  test)   want=("${build[@]}" "${test[@]}" "${package[@]}") ;;
  deb)    want=("${build[@]}" "${package[@]}") ;;
  assets) want=("${build[@]}" "${assets[@]}") ;;
  # The page test's npm: Debian's package, unless a node install brings its own.
  web)    want=("${web[@]}"); command -v npm >/dev/null || want+=(npm) ;;
  *) echo "usage: $0 build|run|test|assets|web|deb" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
