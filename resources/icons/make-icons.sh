#!/usr/bin/env bash
# Draws the program's icon: a gold speech bubble holding a dark quill, on a dark round badge with a
# thin gold rim (the window palette's PANEL, ACCENT and GOLD_EDGE). One master at 1024 pixels is
# scaled down to every size the program loads; quillmot.ico holds 256, 64 and 32.
# Needs ImageMagick 6 (convert). Run from anywhere; writes next to this script.
set -euo pipefail
cd "$(dirname "$0")"

PANEL='#17140f'
ACCENT='#ffd100'
GOLD_EDGE='#8f7430'
INK='#17140f'

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# No time stamps in the files, so that running the script again gives the same bytes.
png_opts=(-strip -depth 8 -define png:exclude-chunks=date,time,tIME -define png:color-type=6)

convert -size 1024x1024 xc:none \
  -fill "$PANEL" -stroke "$GOLD_EDGE" -strokewidth 34 -draw "circle 512,512 512,22" \
  -stroke none -fill "$ACCENT" \
  -draw "roundrectangle 196,236 828,676 150,150" \
  -draw "polygon 300,620 250,860 500,660" \
  -fill "$INK" \
  -draw "path 'M 392,604 C 452,476 576,352 724,300 C 694,424 580,548 436,620 Z'" \
  -stroke "$INK" -strokewidth 30 -draw "line 336,648 428,588" \
  "$tmp/master.png"

for size in 256 64 32 20; do
  convert "$tmp/master.png" -filter Lanczos -resize "${size}x${size}" "${png_opts[@]}" "quillmot-$size.png"
done

convert quillmot-256.png quillmot-64.png quillmot-32.png quillmot.ico
