#!/usr/bin/env bash
# Runs check_layers.sh on a small tree written here: it must name exactly the upward includes, by file and
# line, and fail; the same tree without them must pass.
# Usage: check_layers_test.sh <path to check_layers.sh>
set -euo pipefail

check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

put() {  # put <file> <lines...>
  mkdir -p "$tree/$(dirname "$1")"
  local file="$1"
  shift
  printf '%s\n' "$@" >"$tree/$file"
}

# Allowed: own layer, layers below, system headers, a commented-out include, a subfolder whose name is a layer's.
put engine/core/Clean.h '#pragma once' '#include <vector>' '#include "engine/core/Math.h"' \
    '// #include "game/race/Note.h"' '#include "engine/content/Pack.h"'
put kits/vehicle/Clean.cpp '#include "kits/vehicle/Clean.h"' '#include "engine/core/Clean.h"'
put game/race/Clean.h '#include "kits/vehicle/Clean.h"' '#include "engine/core/Clean.h"'
put game/menu/Clean.cpp '#include "game/race/Clean.h"' '#include "game/catalog/Clean.h"'
put game/catalog/Clean.h '#include "engine/core/Clean.h"'
put content/track/Clean.cpp '#include "game/race/Clean.h"' '#include "kits/vehicle/Clean.h"'
put apps/main.cpp '#include "content/track/Clean.h"'

if ! out="$(bash "$check" "$tree" 2>&1)"; then
  echo "FAIL: the clean tree was refused:" >&2
  echo "$out" >&2
  exit 1
fi

# Upward includes, one of each kind, in headers and sources, quoted and angled, with spaces after '#'.
put engine/core/Up.h '#pragma once' '' '#include "game/race/Clean.h"'
put engine/render/Up.cpp '#include "engine/render/Up.h"' '  #  include <kits/vehicle/Clean.h>'
put engine/ui/Up.hpp '#include "content/track/Clean.h"'
put kits/vehicle/Up.cpp '#include "engine/core/Clean.h"' '#include "content/track/Clean.h"' '#include "game/race/Clean.h"'
put game/race/Up.h '#include "apps/main.h"'
put content/track/Up.cpp '#include "game/race/Clean.h"' '#include "apps/main.h"'
# Inside game/: a floor including one above it, and a folder the order does not know.
put game/catalog/Up.cpp '#include "game/catalog/Clean.h"' '#include "game/menu/Clean.h"'
put game/gizmo/Thing.h '#pragma once'

status=0
out="$(bash "$check" "$tree" 2>&1)" || status=$?
if [ "$status" -ne 1 ]; then
  echo "FAIL: upward includes passed the check (exit $status):" >&2
  echo "$out" >&2
  exit 1
fi
found="$(grep -oE '^[a-z]+/[^:]+:[0-9]+' <<<"$out" | sort)"
expected="$(sort <<'EOF'
engine/core/Up.h:3
engine/render/Up.cpp:2
engine/ui/Up.hpp:1
kits/vehicle/Up.cpp:2
kits/vehicle/Up.cpp:3
game/race/Up.h:1
content/track/Up.cpp:2
game/catalog/Up.cpp:2
EOF
)"
if ! grep -q '^game/gizmo: not in the order' <<<"$out"; then
  echo "FAIL: a game/ folder outside the order passed:" >&2
  echo "$out" >&2
  exit 1
fi
if [ "$found" != "$expected" ]; then
  echo "FAIL: the check named the wrong lines." >&2
  diff <(echo "$expected") <(echo "$found") >&2 || true
  exit 1
fi
echo "check_layers_test: the check names every upward include and passes the clean tree"
