#!/usr/bin/env bash
# Installs what the project needs, builds, and runs every test: once in the release build
# with warnings as errors, once under the address and undefined-behaviour sanitizers.
# Exits non-zero when any build step or test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
for preset in ci debug; do
  echo "== tests: $preset"
  scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
