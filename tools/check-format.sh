#!/usr/bin/env bash
# Checks every C++ source of ours against the repository's .clang-format (clang-format 14): lists the files
# that differ and fails if there is any. `--fix` formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$formatter" ] || { echo "check-format: clang-format 14 is not installed (tools/install-deps.sh)"; exit 1; }

files=$(git ls-files -- engine presets editor dsp tests bench tools fuzz | grep -E '\.(cpp|h|hpp|cc|c)$')

if [ "${1-}" = "--fix" ]; then
    xargs -d '\n' "$formatter" -i <<<"$files"
    exit 0
fi

unformatted=()
while read -r file; do
    "$formatter" --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done <<<"$files"
count=$(wc -l <<<"$files")
if [ "${#unformatted[@]}" -ne 0 ]; then
    printf 'not formatted: %s\n' "${unformatted[@]}"
    echo "check-format: ${#unformatted[@]} of $count files differ from .clang-format (tools/check-format.sh --fix formats them)"
    exit 1
fi
echo "check-format: all $count files as .clang-format says"
