#!/usr/bin/env bash
# make format / make lint: every C and C++ source of the tree against the one
# .clang-format at the top.
#   scripts/format.sh          formats every source in place
#   scripts/format.sh --check  changes nothing; names every source that the
#                              formatter would change and fails if there is one
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
if ! command -v "$CLANG_FORMAT" >/dev/null; then
  echo "format: $CLANG_FORMAT not found (Debian package clang-format)" >&2
  exit 2
fi

# The sources under version control and the new ones beside them (not yet
# added, not ignored); in a copy without git, those found
# outside the build folders.
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h'
  else
    find . \( -name 'build*' -prune \) -o \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) \
      -type f -print0
  fi
}

if [ "${1:-}" != "--check" ]; then
  sources | xargs -0 -r "$CLANG_FORMAT" -i
  exit 0
fi

unformatted=0
while IFS= read -r -d '' file; do
  if ! "$CLANG_FORMAT" "$file" | cmp -s - "$file"; then
    echo "lint: $file differs from what .clang-format gives (make format)" >&2
    unformatted=$((unformatted + 1))
  fi
done < <(sources)
if [ "$unformatted" -gt 0 ]; then
  echo "lint: $unformatted file(s) not formatted" >&2
  exit 1
fi
echo "lint: every C and C++ source is formatted"
