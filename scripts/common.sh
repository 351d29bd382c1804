# Shared set-up of the play and test commands: Debian packages, configure, build.
# Sourced, not run.

ZARNITH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

ZARNITH_PACKAGES=(
  g++ clang cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libopenal-dev libstb-dev zlib1g-dev
  libfreetype-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
  xvfb xauth libgl1-mesa-dri
)

zarnith_missing_packages() {
  local missing=() package
  for package in "${ZARNITH_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  echo "${missing[@]}"
}

zarnith_install_packages() {
  local missing
  missing=$(zarnith_missing_packages)
  [ -z "$missing" ] && return 0
  echo "zarnith: installing Debian packages: $missing"
  local apt=(apt-get)
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      apt=(sudo apt-get)
    elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
      apt=(sudo apt-get)
    else
      echo "zarnith: these Debian packages are missing and cannot be installed without root:" >&2
      echo "  $missing" >&2
      echo "zarnith: install them with: sudo apt-get install $missing" >&2
      return 1
    fi
  fi
  # shellcheck disable=SC2086
  if ! DEBIAN_FRONTEND=noninteractive "${apt[@]}" update -qq ||
     ! DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends $missing; then
    echo "zarnith: could not install the Debian packages: $missing" >&2
    return 1
  fi
}

# zarnith_build DIR [cmake options...]
zarnith_build() {
  local dir=$1
  shift
  cmake -S "$ZARNITH_ROOT" -B "$dir" -G Ninja "$@" >/dev/null || return 1
  cmake --build "$dir" || return 1
}
