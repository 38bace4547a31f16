#!/usr/bin/env bash
# Expands hunspell dictionaries into plain word lists: every stem with its
# affixed forms, one a line in UTF-8 (a dictionary in another encoding, as
# its affix file's SET line names it, is converted), sorted bytewise, so
# that one package version always gives the same list. NAME:stems takes the
# dictionary's own entries without their affix flags instead, for a
# dictionary whose numeric flags unmunch cannot expand (it crashes on tr_TR).
#   expand_hunspell.sh OUT_DIR NAME[:stems]...   reads /usr/share/hunspell/NAME.dic and
#                                                NAME.aff, writes OUT_DIR/NAME
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: expand_hunspell.sh OUT_DIR NAME[:stems]..." >&2; exit 2; }
out=$1
shift
mkdir -p "$out"
for arg in "$@"; do
  name=${arg%:stems}
  dic=/usr/share/hunspell/$name.dic
  aff=/usr/share/hunspell/$name.aff
  if [ ! -r "$dic" ] || [ ! -r "$aff" ]; then
    echo "expand_hunspell: $dic or $aff is missing (install its hunspell package)" >&2
    exit 1
  fi
  command -v unmunch >/dev/null || { echo "expand_hunspell: unmunch is missing (install hunspell-tools)" >&2; exit 1; }
  encoding=$(awk '$1 == "SET" { print $2; exit }' "$aff")
  # A temporary file of its own, renamed into place: runs side by side (the
  # tests of two languages) never write into one file.
  tmp=$(mktemp "$out/$name.XXXXXX")
  if [ "$arg" != "$name" ]; then
    # The first line holds the entry count; an entry is the word, then '/'
    # and its flags.
    tail -n +2 "$dic" | cut -d/ -f1 | iconv -f "${encoding:-UTF-8}" -t UTF-8 | LC_ALL=C sort -u >"$tmp"
  else
    unmunch "$dic" "$aff" 2>/dev/null | iconv -f "${encoding:-UTF-8}" -t UTF-8 | LC_ALL=C sort -u >"$tmp"
  fi
  [ -s "$tmp" ] || { rm -f "$tmp"; echo "expand_hunspell: no words from $dic" >&2; exit 1; }
  mv "$tmp" "$out/$name"
done
