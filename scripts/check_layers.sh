#!/usr/bin/env bash
# Fails when a file of one layer includes a header of a layer above it: engine/ -> kits/ -> game/ ->
# content/ -> apps/, dependencies pointing downwards only. Prints each offending file:line.
# Usage: check_layers.sh [source root]   (default: the tree this script lives in)
set -uo pipefail

root="${1:-$(dirname "$0")/..}"
cd "$root" || { echo "check_layers: no such folder: $root" >&2; exit 2; }

# Each layer, and the layers it must not include from.
rules=(
  "engine:kits game content apps"
  "kits:game content apps"
  "game:content apps"
  "content:apps"
)

offences=0
for rule in "${rules[@]}"; do
  layer="${rule%%:*}"
  above="${rule#*:}"
  [ -d "$layer" ] || continue
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](${above// /|})/"
  while IFS= read -r hit; do
    echo "$hit" >&2
    offences=$((offences + 1))
  done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.inl' --include='*.cpp' --include='*.cc' \
             "$pattern" "$layer" | sort)
done

if [ "$offences" -gt 0 ]; then
  echo "check_layers: $offences include(s) reach a layer above their own (engine -> kits -> game -> content -> apps)" >&2
  exit 1
fi
echo "check_layers: every include points downwards"
