#!/usr/bin/env bash
# Install what is missing, build the game, start it; arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

cs_install_missing
cs_build release countersteer >&2
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  args=(--headless "${args[@]}")
fi
exec build/release/bin/countersteer "${args[@]}"
