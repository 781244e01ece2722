#!/usr/bin/env bash
# Fails when a file includes a header from above its own place: the layers engine/ -> kits/ -> game/ ->
# content/ -> apps/, and inside game/ its folders in the order of game_floors below, dependencies pointing
# downwards only. A folder of game/ missing from that order fails too, so a new one gets its place.
# Prints each offending file:line.
# Usage: check_layers.sh [source root]   (default: the tree this script lives in)
set -uo pipefail

root="${1:-$(dirname "$0")/..}"
cd "$root" || { echo "check_layers: no such folder: $root" >&2; exit 2; }

# game/, bottom to top: the catalogues, the seams between subsystems and the pieces all of them share; the
# player's profile; then the subsystems, each of which may use any folder listed before it.
game_floors=(catalog seams shared profile race traffic effects hud services menu online options)

# Each place, and the places it must not include from.
rules=(
  "engine:kits game content apps"
  "kits:game content apps"
  "game:content apps"
  "content:apps"
)
for ((i = 0; i < ${#game_floors[@]}; i++)); do
  above=""
  for ((j = i + 1; j < ${#game_floors[@]}; j++)); do above+=" game/${game_floors[j]}"; done
  [ -n "$above" ] && rules+=("game/${game_floors[i]}:${above# }")
done

offences=0
if [ -d game ]; then
  for folder in game/*/; do
    folder="${folder%/}"
    if [[ " ${game_floors[*]} " != *" ${folder#game/} "* ]]; then
      echo "$folder: not in the order of game/'s folders (game_floors in $0)" >&2
      offences=$((offences + 1))
    fi
  done
fi

for rule in "${rules[@]}"; do
  place="${rule%%:*}"
  above="${rule#*:}"
  [ -d "$place" ] || continue
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](${above// /|})/"
  while IFS= read -r hit; do
    echo "$hit" >&2
    offences=$((offences + 1))
  done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.inl' --include='*.cpp' --include='*.cc' \
             "$pattern" "$place" | sort)
done

if [ "$offences" -gt 0 ]; then
  echo "check_layers: $offences include(s) or folder(s) out of order (engine -> kits -> game -> content -> apps;" \
       "inside game: ${game_floors[*]})" >&2
  exit 1
fi
echo "check_layers: every include points downwards"
