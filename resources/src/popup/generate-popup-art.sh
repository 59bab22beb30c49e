#!/usr/bin/env bash
# Rebuilds the announcement window's background pictures (resources/popup/back.jpg, back@2x.jpg).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++17 -O2 -fPIC "$here/generate-popup-art.cpp" -o "$work/generate" \
  $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/generate" "$here/../../popup"
