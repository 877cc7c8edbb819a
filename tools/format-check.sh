#!/usr/bin/env bash
# Checks that every C++ source and header of the tree follows .clang-format (fuzz corpora and
# other data files are not C++ and are left out).  tools/format-check.sh --fix reformats them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
format=${CLANG_FORMAT:-clang-format}
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' ':!:tests/fuzz/corpus/**' 2>/dev/null ||
                     find . -path ./build -prune -o -path ./tests/fuzz/corpus -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
# A tracked file deleted in the working tree is not checked.
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
files=("${existing[@]}")
if [ ${#files[@]} -eq 0 ]; then
  echo "format-check: no C++ files found" >&2
  exit 1
fi
if [ "${1:-}" = "--fix" ]; then
  exec "$format" -i -- "${files[@]}"
fi
exec "$format" --dry-run -Werror -- "${files[@]}"
