#!/usr/bin/env bash
# Fails when a C++ line changed since the base is not formatted as
# .clang-format says; lines nobody touched are left alone. The base is where
# the branch left its upstream when it has one and has moved from it, else
# the commit before HEAD (in CI's fresh clone: the last commit's change). Uncommitted changes count
# too. Outside a git checkout, or with no earlier commit, it skips.
#   bash scripts/check-format.sh [BASE]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check-format: not a git checkout; skipped"
  exit 0
fi
base="${1:-}"
if [ -z "$base" ]; then
  if upstream="$(git rev-parse --abbrev-ref --symbolic-full-name '@{upstream}' 2>/dev/null)"; then
    base="$(git merge-base HEAD "$upstream")"
  fi
  # Nothing of one's own beside the upstream (a fresh clone, as in CI): the
  # last commit is what is new.
  if [ -z "$base" ] || { [ "$(git rev-parse "$base")" = "$(git rev-parse HEAD)" ] && git diff --quiet HEAD; }; then
    if ! git rev-parse --verify -q 'HEAD~1^{commit}' >/dev/null; then
      echo "check-format: no earlier commit to compare with; skipped"
      exit 0
    fi
    base=HEAD~1
  fi
fi
# git clang-format ends with status 0 either way: its diff is the verdict.
# Not tests/: clang-format 14 always breaks between two string literals of a
# "<<" chain, which is how every data row of a test table is written.
binary="$(command -v clang-format-14 || command -v clang-format)"
changes="$(git clang-format --binary "$binary" --diff --extensions cpp,h "$base" -- \
  src bench fuzz python)"
if [ -n "$changes" ] && [[ "$changes" != "no modified files to format" ]] &&
   [[ "$changes" != "clang-format did not modify any files" ]]; then
  echo "$changes"
  echo "check-format: the lines above, changed since $(git rev-parse --short "$base"), are not formatted" \
       "as .clang-format says; git clang-format $(git rev-parse --short "$base") formats them" >&2
  exit 1
fi
echo "check-format: the lines changed since $(git rev-parse --short "$base") are formatted"
