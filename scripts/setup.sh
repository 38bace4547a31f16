#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Runs apt-get only as root and only when something is missing.
#   setup.sh [eval] [bench] [data]   also what make eval, make bench or make data needs
set -euo pipefail
cd "$(dirname "$0")/.."
PACKAGES=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libtiff-dev libtiff-tools libpng-dev libfreetype-dev fonts-dejavu-core
          libleptonica-dev netpbm imagemagick poppler-utils python3 python3-numpy time clang-tidy
          wamerican wbritish fonts-liberation2 libjpeg62-turbo-dev ghostscript chromium
          wngerman wfrench wspanish witalian wdutch wswedish wnorwegian wdanish wportuguese wbrazilian
          hunspell-ru hunspell-el hunspell-es hunspell-tools wpolish hunspell-cs hunspell-tr hunspell-lv)
# The fonts of the evaluation tiers, from the tier table (package: field 4).
mapfile -t EVAL_FONTS < <(awk -F, '!/^#/ && NF == 7 && ($3 == "dev" || $3 == "test") { print $4 }' \
                          tools/fonts/tiers.csv | sort -u)
PACKAGES+=("${EVAL_FONTS[@]}")
for group in "$@"; do
  case "$group" in
    eval) PACKAGES+=(tesseract-ocr tesseract-ocr-eng tesseract-ocr-deu tesseract-ocr-fra tesseract-ocr-spa
                   tesseract-ocr-ita tesseract-ocr-nld tesseract-ocr-swe tesseract-ocr-nor tesseract-ocr-dan
                   tesseract-ocr-por tesseract-ocr-ces tesseract-ocr-pol tesseract-ocr-tur) ;;
    bench) PACKAGES+=(libtesseract-dev tesseract-ocr-eng) ;;
    format) PACKAGES+=(clang-format) ;;
    # The fonts that train the language data (make data only).
    data) mapfile -t TRAIN_FONTS < <(awk -F, '!/^#/ && NF == 7 && $3 == "train" { print $4 }' \
                                     tools/fonts/tiers.csv | sort -u)
          PACKAGES+=("${TRAIN_FONTS[@]}") ;;
    *) echo "setup: unknown package group $group" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]} (run as root, or install them)" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
