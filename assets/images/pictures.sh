#!/bin/sh
# Draws the show's pictures with ImageMagick and the DejaVu fonts, as binary
# PPM (no metadata, so the same bytes on every run).
#
#   pictures.sh loading|logo1|logo2|logo3 OUT.ppm
#
# Every picture is light on black: the show adds them to the frame.
set -eu

CONVERT=${CONVERT:-convert}
FONTS=/usr/share/fonts/truetype/dejavu
BOLD=$FONTS/DejaVuSans-Bold.ttf
BOOK=$FONTS/DejaVuSans.ttf
INK='#f6f1e7'    # text
EMBER='#ff8a38'  # glow around text and the kestrel

# The captions. A sheet is four rows of 512 x 128; the scenes pick rows:
#   logo1 row 1  the group: the opening's steady caption, again in the web
#   logo1 row 2  the title: pulses in after 7 s, crosses the web large and faint
#   logo1 row 3  pulses beside the group at the start and in the web; steady
#                over the first glare burst
#   logo1 row 4  credits, two lines: the spindle's caption, pulsing in the
#                second burst
#   logo2 row 1  steady over the light rings and the second burst
#   logo2 row 2  crosses the first glare burst large and faint
#   logo2 row 3  pulses over the rings and the first burst; large and faint
#                behind the second
#   logo2 row 4  only in the vortex, which flickers through all four rows
LOGO1_1="Corvane"
LOGO1_2="Kestrel"
LOGO1_3="a realtime show"
LOGO1_4="code & music\nwindhover"
LOGO2_1="greetings to"
LOGO2_2="friends everywhere"
LOGO2_3="all demosceners"
LOGO2_4="thanks for watching"

# One caption row, 512 x 128: text fitted into 400 pixels by the given height
# (so short words share one size), 24 pixels from the left, a soft glow under
# it. The right fifth stays empty: a caption drawn at the left edge ends
# before the one that pulses beside it begins.
row() {
  "$CONVERT" -background black -fill "$INK" -font "$2" -size "400x$4" -gravity West label:"$1" \
    -gravity West -splice 24x0 -background black -extent 512x128 \
    \( +clone -blur 0x7 +level-colors "black,$EMBER" \) +swap -compose screen -composite \
    "$3"
}

sheet() {
  tmp=$(mktemp -d)
  row "$1" "$BOLD" "$tmp/1.ppm" 84
  row "$2" "$BOLD" "$tmp/2.ppm" 84
  row "$3" "$BOOK" "$tmp/3.ppm" 70
  row "$4" "$BOOK" "$tmp/4.ppm" "$6"
  "$CONVERT" "$tmp/1.ppm" "$tmp/2.ppm" "$tmp/3.ppm" "$tmp/4.ppm" -append -depth 8 "ppm:$5"
  rm -rf "$tmp"
}

# The loading picture, 512 x 512, drawn on a 2 x 2 square. The progress bar
# spans y -0.5 to -0.1 of the square's -1 to 1 but lies 0.1 nearer the
# camera, so on screen it covers rows 284 to 389: the title and group above
# it, a faint track around it that the bar fills, a word below.
loading() {
  "$CONVERT" -size 512x512 xc:black \
    -fill "$INK" -font "$BOLD" -pointsize 112 -gravity North -annotate +0+58 "Kestrel" \
    -font "$BOOK" -pointsize 34 -kerning 14 -annotate +7+206 "CORVANE" \
    \( +clone -blur 0x10 +level-colors "black,$EMBER" \) +swap -compose screen -composite \
    -fill none -stroke '#5a5650' -strokewidth 2 -draw "rectangle 3,279 508,394" \
    -stroke none -fill '#8a847a' -font "$BOOK" -pointsize 22 -kerning 6 -gravity North \
    -annotate +3+414 "loading" \
    -depth 8 "ppm:$1"
}

# The closing picture, 512 x 512: a hovering kestrel, wings spread and tail
# fanned, in a warm gradient with a glow, and the group's name under it.
logo3() {
  tmp=$(mktemp -d)
  "$CONVERT" -size 512x512 xc:black -fill white -stroke none -draw "
      path 'M 238,184 C 210,160 180,140 150,132 C 115,124 75,118 40,118 L 88,142 L 84,150
            L 122,164 L 118,172 L 156,186 L 154,194 L 196,206 C 215,214 232,224 242,236 Z'
      path 'M 274,184 C 302,160 332,140 362,132 C 397,124 437,118 472,118 L 424,142 L 428,150
            L 390,164 L 394,172 L 356,186 L 358,194 L 316,206 C 297,214 280,224 270,236 Z'
      path 'M 256,132 C 268,132 274,142 273,154 C 286,170 290,206 282,240 C 278,258 272,272 266,284
            L 290,350 Q 256,368 222,350 L 246,284 C 240,272 234,258 230,240
            C 222,206 226,170 239,154 C 238,142 244,132 256,132 Z'" \
    -fill none -stroke black -strokewidth 4 -draw "path 'M 227,336 Q 256,351 285,336'" \
    "$tmp/mask.png"
  "$CONVERT" -size 512x512 gradient:'#fff4de-#ff8a3c' "$tmp/mask.png" \
    -compose multiply -composite \
    \( +clone -blur 0x14 +level-colors "black,$EMBER" \) +swap -compose screen -composite \
    -fill "$INK" -font "$BOLD" -pointsize 58 -kerning 10 -gravity North -annotate +5+392 "CORVANE" \
    -fill '#8a847a' -font "$BOOK" -pointsize 22 -kerning 4 -annotate +2+462 "Kestrel" \
    -depth 8 "ppm:$1"
  rm -rf "$tmp"
}

case "${1:-}" in
  loading) loading "$2" ;;
  logo1) sheet "$LOGO1_1" "$LOGO1_2" "$LOGO1_3" "$LOGO1_4" "$2" 96 ;;
  logo2) sheet "$LOGO2_1" "$LOGO2_2" "$LOGO2_3" "$LOGO2_4" "$2" 70 ;;
  logo3) logo3 "$2" ;;
  *) echo "usage: pictures.sh loading|logo1|logo2|logo3 OUT.ppm" >&2; exit 2 ;;
esac
