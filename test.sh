#!/usr/bin/env bash
# Install what is missing, build the release and the sanitizer builds, run every test in both.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

cs_install_missing
status=0
for preset in release asan; do
  echo "== $preset: build"
  cs_build "$preset"
  echo "== $preset: test"
  ctest --preset "$preset" || status=1
done
exit $status
