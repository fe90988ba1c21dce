#!/usr/bin/env bash
# Fails, naming each file and line, when a C++ file of the tree is not formatted as
# .clang-format says. The formatter is clang-format 14 (Debian 12's), or $CLANG_FORMAT.
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT=${CLANG_FORMAT:-clang-format-14}

folders=()
for d in Framework Platform Source tests bench launcher automation; do
  [ -d "$d" ] && folders+=("$d")
done
mapfile -d '' files < <(find "${folders[@]}" \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
"$FORMAT" --dry-run --Werror "${files[@]}"
echo "${#files[@]} files formatted as .clang-format says"
