#!/usr/bin/env bash
# Draws the game window's title bar and footer pictures into resources/game/, each also at twice
# the density (name@2x.png, drawn at twice the size, not enlarged) for high-density screens.
# Run again after changing a colour or a size here; the PNGs are committed.
set -euo pipefail
out="$(cd "$(dirname "$0")/../../game" && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

serif=DejaVu-Serif-Condensed-Bold
gold='#d9b45a'
gold_dark='#8a6a2a'

for s in 1 2; do
  suffix=.png
  [ "$s" = 1 ] || suffix="@${s}x.png"
  # Everything below is drawn in logical pixels, scaled by s.
  scaled="affine $s,0,0,$s,0,0"

  # A 26 px band: dark bronze gradient, a faint highlight on top, a gold rule at the bottom.
  band() { # width file
    convert -size "$(($1 * s))x$((24 * s))" gradient:'#4a3520-#1b120a' \
      \( -size "$(($1 * s))x$s" xc:'#7a5e36' \) +swap -append \
      \( -size "$(($1 * s))x$s" xc:"$gold_dark" \) -append +repage -depth 8 "$2"
  }

  band 8 "$out/title_middle$suffix"

  # Left: the emblem (a gold shield with a red gem) and the name, leaving room for the page title
  # at 116.
  band 345 "$tmp/left.png"
  convert "$tmp/left.png" \
    -fill '#2a1a0c' -stroke "$gold" -strokewidth 1.2 \
    -draw "$scaled polygon 8,4 20,4 20,13 14,21 8,13" \
    -fill '#b3261e' -stroke '#f0d890' -strokewidth 0.8 -draw "$scaled polygon 14,7 17,11 14,15 11,11" \
    -stroke none -font "$serif" -pointsize $((11 * s)) \
    -fill '#140c05' -annotate +$((27 * s))+$((18 * s)) 'QuellArdenfall' \
    -fill "$gold" -annotate +$((26 * s))+$((17 * s)) 'QuellArdenfall' \
    -fill '#5c4422' -draw "rectangle $((112 * s)),$((6 * s)) $((113 * s - 1)),$((20 * s - 1))" \
    +repage -depth 8 "$out/title_left$suffix"

  # Right: the four buttons (settings, minimise, maximise, close) at 57, 91, 124 and 156.
  band 198 "$tmp/right.png"
  draw=()
  button() { # x width: a framed dark tile
    draw+=(-fill '#2b1d0f' -stroke "$gold_dark" -strokewidth 1
      -draw "$scaled roundrectangle $(($1 + 3)),4 $(($1 + $2 - 4)),21 3,3")
  }
  button 57 35
  button 91 34
  button 124 33
  convert "$tmp/right.png" "${draw[@]}" \
    -fill '#5a1a12' -stroke '#b0503a' -strokewidth 1 -draw "$scaled roundrectangle 159,4 186,21 3,3" \
    -stroke "$gold" -strokewidth 2 -fill none \
    -draw "$scaled circle 74,13 74,9" \
    -draw "$scaled line 74,6 74,8" -draw "$scaled line 74,18 74,20" \
    -draw "$scaled line 67,13 69,13" -draw "$scaled line 79,13 81,13" \
    -draw "$scaled line 102,17 114,17" \
    -strokewidth 1.5 -draw "$scaled rectangle 135,8 145,18" -draw "$scaled line 135,9 145,9" \
    -stroke '#f3d6a0' -strokewidth 2 -draw "$scaled line 168,8 177,17" -draw "$scaled line 177,8 168,17" \
    +repage -depth 8 "$out/title_right$suffix"

  # Footer: an 11 px strip, gold rule on top over dark bronze.
  convert -size "$((8 * s))x$s" xc:"$gold_dark" \( -size "$((8 * s))x$((10 * s))" gradient:'#3a2918-#120b05' \) -append \
    +repage -depth 8 "$out/foot$suffix"
done
