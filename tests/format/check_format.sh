#!/usr/bin/env bash
# The C++ sources tracked by git are formatted as .clang-format says: clang-format would change
# nothing in them. Fails naming each place that differs; skipped when clang-format or the git
# checkout is missing.
#   check_format.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: check_format.sh SOURCE_DIR}"
if ! command -v clang-format >/dev/null; then
    echo "SKIPPED: clang-format is not installed (scripts/deps.sh installs it)"
    exit 77
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "SKIPPED: $PWD is not a git checkout, so its tracked sources are unknown"
    exit 77
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
