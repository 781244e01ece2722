# Shared by run.sh and test.sh: install what is missing, then configure and build a preset.
# Sourced, not run.

CS_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsqlite3-dev sqlite3 nlohmann-json3-dev libfmt-dev libspdlog-dev libcli11-dev libssl-dev
  libbullet-dev libsdl2-dev libepoxy-dev libimgui-dev libopenal-dev libenet-dev
  libglm-dev redis-server libhiredis-dev
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
  xvfb xauth
  clang libclang-rt-dev
)

cs_install_missing() {
  local missing=()
  for pkg in "${CS_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# cs_build <preset> [targets...]: configure once, then build what is out of date.
cs_build() {
  local preset=$1; shift
  if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset" >/dev/null
  fi
  if [ $# -gt 0 ]; then
    cmake --build --preset "$preset" --target "$@"
  else
    cmake --build --preset "$preset"
  fi
}
