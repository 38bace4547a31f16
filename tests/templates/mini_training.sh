#!/usr/bin/env bash
# Miniature template training: two train fonts at 300 dpi and 50 codes
# (six lines a size, for the narrow forms the glyphs are classified in),
# then isolated-glyph accuracy on the dev font. Fails below the floors.
# Usage: mini_training.sh GLYPHGEN GLYPHS TIERS WORKDIR
set -euo pipefail
glyphgen=$1 glyphs=$2 tiers=$3 work=$4
codes='abcdefghijklmnopqrstuvwxyzABCDEHMNRST0123456789.,-'
mkdir -p "$work"
"$glyphgen" --tiers "$tiers" --dpi 300 --pt 8,10,12,16 --lines 6 --codes "$codes" --out "$work/mini.t" 2>/dev/null
report=$("$glyphs" --templates "$work/mini.t" --tiers "$tiers" --tier dev --size 10,11,12 --codes "$codes")
echo "$report"
folded=$(echo "$report" | sed -n 's/^folded top-1 \([0-9.]*\)%$/\1/p')
top3=$(echo "$report" | sed -n 's/^top-3 \([0-9.]*\)%$/\1/p')
awk -v f="$folded" -v t="$top3" 'BEGIN { exit !(f >= 95.0 && t >= 98.0) }' || {
  echo "mini training below its floors: folded top-1 $folded% (95), top-3 $top3% (98)" >&2
  exit 1
}
