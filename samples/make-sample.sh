#!/usr/bin/env bash
# Regenerates samples/sample-page.pbm from samples/sample-page.txt with the
# project's page generator: US Letter at 300 dpi, DejaVu Serif 12 pt, 1 inch
# margins. Usage: samples/make-sample.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
"$build/tools/pagegen/tarvisk-pagegen" --dpi 300 --page 8.5x11 \
  --font /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf --points 12 --margin 1 \
  --text samples/sample-page.txt -o samples/sample-page.pbm
