#!/usr/bin/env bash
# Installs the Debian packages a target needs, only when some are missing.
#   scripts/install-deps.sh build|run|test|assets|web|deb
set -euo pipefail

# libgdk-pixbuf-2.0-dev: the desktop's image loader for .hwl files (tools/pixbuf).
build=(cmake make g++ pkg-config libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev
       libgl1-mesa-dri libegl1 libegl-mesa0 libmpg123-dev libgtk-3-dev libpng-dev
       libgdk-pixbuf-2.0-dev)
# ffmpeg encodes captures (make run without a display, the capture tests, make bench).
# GNU parallel, ssh and rsync spread a capture over cores and hosts (scripts/capture-farm.sh).
run=(ffmpeg parallel openssh-client rsync)
# sway (headless), Xwayland and grim: the window tests on a Wayland desktop;
# PulseAudio and numpy: scripts/av-offset.sh.
test=(ffmpeg libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool lame clang valgrind
      sway xwayland grim python3 python3-numpy pulseaudio pulseaudio-utils
      libclang-rt-14-dev libturbojpeg0-dev libstb-dev
      parallel openssh-client openssh-server rsync
      # The file types as a desktop finds them: gdk-pixbuf-thumbnailer, the MIME
      # database, and xdg-mime with both of its ways to ask it (mimetype, gio).
      libgdk-pixbuf2.0-bin shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin)
assets=(lame sox imagemagick fonts-dejavu-core python3)
# The manual pages (scdoc), the package (make deb: dpkg-shlibdeps finds ELF
# files with `file`) and its checks in make test (man --warnings needs groff).
package=(scdoc dpkg-dev file lintian desktop-file-utils appstream man-db groff-base)
# The browser build (make web) and its tests in headless Chromium and, with a
# window under Xvfb, Firefox ESR, both playing into a PulseAudio null sink
# that the test records (parec) and matches against the track (ffmpeg).
web=(cmake make emscripten chromium python3 nodejs firefox-esr pulseaudio pulseaudio-utils
     xvfb xauth ffmpeg)

case "${1:-build}" in
  build)  want=("${build[@]}") ;;
  run)    want=("${build[@]}" "${run[@]}") ;;
  test)   want=("${build[@]}" "${test[@]}" "${package[@]}") ;;
  deb)    want=("${build[@]}" "${package[@]}") ;;
  assets) want=("${build[@]}" "${assets[@]}") ;;
  # The page tests' and the studio build's npm: Debian's package, unless a node install brings its own.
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
