#!/bin/sh
# The program's icon: the kestrel of the closing picture (data/logo3.hwl,
# decoded by `hwl decode`), without the group's name, on a dark rounded
# square, as PNG with no metadata (the same bytes on every run).
#
#   icon.sh LOGO3.png SIZE OUT.png
set -eu

CONVERT=${CONVERT:-convert}
# The bird and its glow span x 20..492 and y 92..388 of the 512 x 512 picture;
# the name below starts at y 392.
"$CONVERT" "$1" -crop 472x296+20+92 +repage -background black -gravity center -extent 472x472 \
  \( -size 472x472 xc:none -fill white -draw "roundrectangle 0,0 471,471 64,64" \) \
  -alpha off -compose CopyOpacity -composite \
  -filter Lanczos -resize "$2x$2" -strip -define png:exclude-chunks=date,time "png32:$3"
