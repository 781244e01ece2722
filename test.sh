#!/usr/bin/env bash
# Install what is missing, build the release, the sanitizer and the thread-sanitizer builds and run every test in
# each; then build the fuzz targets with clang and libFuzzer and run each for a bounded number of inputs.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

cs_install_missing
status=0
for preset in release asan tsan fuzz; do
  echo "== $preset: build"
  cs_build "$preset"
  echo "== $preset: test"
  ctest --preset "$preset" || status=1
done
exit $status
