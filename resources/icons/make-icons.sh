#!/usr/bin/env bash
# Redraws zintrova95.png (32x32, 16 colours) and zintrova95.ico pixel by pixel with ImageMagick.
# The picture: a bold yellow Z with a black shadow on navy, above a ruler whose lit pixels are the
# primes below 32. zintrova95.svg is the same picture for scalable uses.
set -euo pipefail
cd "$(dirname "$0")"

z=(7,4 26,4 26,8 14,21 26,21 26,25 6,25 6,21 18,8 7,8)
shadow=()
for point in "${z[@]}"; do
    shadow+=("$((${point%,*} + 1)),$((${point#*,} + 1))")
done
marks=()
for ((p = 2; p < 32; p++)); do
    prime=1
    for ((d = 2; d < p; d++)); do
        if ((p % d == 0)); then
            prime=0
            break
        fi
    done
    ((prime)) && marks+=(-draw "rectangle $p,28 $p,29")
done

palette=$(mktemp --suffix=.png)
trap 'rm -f "$palette"' EXIT
# The sixteen colours of the classic VGA palette.
convert xc:'#000000' xc:'#800000' xc:'#008000' xc:'#808000' xc:'#000080' xc:'#800080' \
    xc:'#008080' xc:'#c0c0c0' xc:'#808080' xc:'#ff0000' xc:'#00ff00' xc:'#ffff00' \
    xc:'#0000ff' xc:'#ff00ff' xc:'#00ffff' xc:'#ffffff' +append "$palette"

convert -size 32x32 xc:'#000080' +antialias \
    -fill none -stroke '#0000ff' -draw 'rectangle 0,0 31,31' -stroke none \
    -fill black -draw "polygon ${shadow[*]}" \
    -fill '#ffff00' -draw "polygon ${z[*]}" \
    -fill white "${marks[@]}" \
    +dither -remap "$palette" -define png:bit-depth=4 -define png:color-type=3 zintrova95.png
convert zintrova95.png zintrova95.ico
