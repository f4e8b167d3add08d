#!/bin/sh
# A file type's icon: a sheet of paper with a folded corner holding a square
# picture (the program's icon for .hwl images, the show's rendered texture
# for .tex programs) with the program icon's rounded corners, as PNG with no
# metadata (the same bytes on every run).
#
#   mime_icon.sh PICTURE.png SIZE OUT.png
set -eu

CONVERT=${CONVERT:-convert}
"$CONVERT" -size 512x512 xc:none \
  -fill "#f4f4f4" -stroke "#8c8c8c" -strokewidth 10 \
  -draw "polygon 72,16 352,16 440,104 440,496 72,496" \
  -fill "#d2d2d2" -draw "polygon 352,16 352,104 440,104" \
  \( "$1" -resize 304x304! \
     \( -size 304x304 xc:none -fill white -draw "roundrectangle 0,0 303,303 40,40" \) \
     -alpha off -compose CopyOpacity -composite \) \
  -geometry +104+160 -compose Over -composite \
  -filter Lanczos -resize "$2x$2" -strip -define png:exclude-chunks=date,time "png32:$3"
