#!/usr/bin/env bash
# Install what is missing, build the game, start it; arguments go to the game.
# With --server first, build and start the room server instead; the other arguments go to it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

cs_install_missing
if [ "${1:-}" = "--server" ]; then
  shift
  cs_build release countersteer-rooms >&2
  exec build/release/bin/countersteer-rooms "$@"
fi
cs_build release countersteer >&2
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  args=(--headless "${args[@]}")
fi
exec build/release/bin/countersteer "${args[@]}"
