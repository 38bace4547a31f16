#!/usr/bin/env bash
# Miniature network training: templates and samples from the two train
# fonts of the miniature tier table, samples of its dev font held out, the
# digit, per-character and group networks trained and applied by the engine's
# rules, the digit network loaded by the engine's forward pass; the reject
# samples of merged and partial glyphs.
# Usage: mini_training.sh GLYPHGEN NETSAMPLES NETCHECK TIERS WORKDIR
set -euo pipefail
glyphgen=$1 netsamples=$2 netcheck=$3 tiers=$4 work=$5
here=$(dirname "$0")/../../tools/nettrain
mkdir -p "$work"
"$glyphgen" --tiers "$tiers" --dpi 300 --pt 8,10,12 --lines 2 --out "$work/mini.t" 2>/dev/null
"$netsamples" --tiers "$tiers" --tier train --templates "$work/mini.t" --size 8,10,12 --lines 2 --out "$work/train.txt"
"$netsamples" --tiers "$tiers" --tier dev --templates "$work/mini.t" --size 10,12 --lines 1 --out "$work/dev.txt"
# Merged and partial glyphs follow the whole ones as reject samples (truth 2),
# with a whole feature vector or (no usable contour) none, as whole glyphs
# have, and teach the networks to refuse.
awk '$1 == 2 { k = split($0, f, "|") < 2 ? -1 : split(f[1], h, " "); if (k == 96) n++; else if (k != 5) bad++ }
     END { exit !(n > 0 && bad == 0) }' "$work/train.txt"
chars=$(/usr/bin/python3 "$here/train_nets.py" chars --train "$work/train.txt" --dev "$work/dev.txt" \
  --out "$work/nets" --hidden 16 --epochs 5)
echo "$chars"
grep -q "^reject samples [1-9][0-9]*: refused" <<<"$chars"
/usr/bin/python3 "$here/train_nets.py" digit --train "$work/train.txt" --dev "$work/dev.txt" \
  --out "$work/nets" --hidden 16 --epochs 5
/usr/bin/python3 "$here/train_nets.py" group --train "$work/train.txt" --dev "$work/dev.txt" \
  --out "$work/nets" --hidden 16 --epochs 3
awk 'NR <= 5 { line = ""; for (i = 6; i <= 96; ++i) line = line (i > 6 ? " " : "") 2 * $i; print line }' \
  "$work/dev.txt" > "$work/digit.vec"
"$netcheck" "$work/nets/digit.net" "$work/digit.vec" > /dev/null
