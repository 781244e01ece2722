#!/usr/bin/env bash
# Usage: smoke.sh <countersteer_bench> <countersteer_room_load>
# Runs every benchmark once in its short form and the load harness's score flood for a second. Fails when one
# of them dies or a benchmark stops with an error; a bench skipped for want of a display is let through.
set -uo pipefail
bench=$1
load=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT

CS_BENCH_SMOKE=1 "$bench" --benchmark_min_time=0.01 >"$out" 2>&1
status=$?
cat "$out"
if [ "$status" -ne 0 ]; then
  echo "smoke: the benchmarks exited with $status" >&2
  exit 1
fi
if grep "ERROR OCCURRED" "$out" | grep -v "no display" | grep -q .; then
  echo "smoke: a benchmark stopped with an error:" >&2
  grep "ERROR OCCURRED" "$out" >&2
  exit 1
fi
if ! "$load" --seconds 1 scores; then
  echo "smoke: the room server's load harness failed" >&2
  exit 1
fi
