# Shared set-up of the play and test commands: Debian packages, configure, build.
# Sourced, not run.

ZARNITH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building and playing need.
ZARNITH_PLAY_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libopenal-dev libstb-dev zlib1g-dev
  libfreetype-dev fonts-dejavu-core fonts-dejavu-extra libgl1-mesa-dri
)
# What making and checking the Debian packages needs (scripts/package; the test command runs it).
ZARNITH_PACKAGE_PACKAGES=(
  dpkg-dev debhelper lintian desktop-file-utils appstream man-db
)
# What only the tests, the fuzz runs and the benchmarks need.
ZARNITH_TEST_PACKAGES=(
  clang libclang-rt-14-dev clang-format-14 libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libx11-dev libxrandr-dev
  "${ZARNITH_PACKAGE_PACKAGES[@]}"
)

# What the browser build needs besides the play packages (scripts/web): emscripten, which
# brings its own clang, binaryen and Node.js.
ZARNITH_WEB_PACKAGES=(emscripten)
# What the browser tests need besides those (scripts/test-web): a browser to run them in and
# the X server the desktop's shot of the same moment is drawn on.
ZARNITH_WEB_TEST_PACKAGES=(chromium xvfb xauth)

# The configuration the play command builds; the test command builds and tests the same one.
ZARNITH_PLAY_BUILD_TYPE=Release
ZARNITH_PLAY_CONFIG=(-DCMAKE_BUILD_TYPE=$ZARNITH_PLAY_BUILD_TYPE)

zarnith_say() {
  echo "zarnith: $*"
}

zarnith_missing_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  echo "${missing[@]}"
}

# zarnith_install_packages LOG PACKAGE...: installs the missing ones, apt's output going to LOG.
zarnith_install_packages() {
  local log=$1 missing
  shift
  missing=$(zarnith_missing_packages "$@")
  if [ -z "$missing" ]; then
    zarnith_say "packages: all installed"
    return 0
  fi
  zarnith_say "packages: installing $missing"
  local apt=(apt-get)
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
      apt=(sudo apt-get)
    else
      echo "zarnith: these Debian packages are missing and cannot be installed without root:" >&2
      echo "  $missing" >&2
      echo "zarnith: install them with: sudo apt-get install $missing" >&2
      return 1
    fi
  fi
  # shellcheck disable=SC2086
  if ! { DEBIAN_FRONTEND=noninteractive "${apt[@]}" update -qq &&
         DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends $missing; } >>"$log" 2>&1; then
    echo "zarnith: could not install the Debian packages ($missing); apt's output is in $log" >&2
    return 1
  fi
}

# zarnith_configure DIR LOG [cmake options...]
zarnith_configure() {
  local dir=$1 log=$2
  shift 2
  if ! cmake -S "$ZARNITH_ROOT" -B "$dir" -G Ninja "$@" >>"$log" 2>&1; then
    echo "zarnith: configure failed; CMake's output is in $log" >&2
    return 1
  fi
}

# zarnith_compile DIR LOG [targets...]: builds the targets (all without any).
zarnith_compile() {
  local dir=$1 log=$2 targets=()
  shift 2
  [ $# -gt 0 ] && targets=(--target "$@")
  if ! cmake --build "$dir" "${targets[@]}" >>"$log" 2>&1; then
    echo "zarnith: build failed; the compiler's output is in $log" >&2
    return 1
  fi
}

# zarnith_log_for DIR: a fresh log file for one command's set-up of DIR.
zarnith_log_for() {
  mkdir -p "$1"
  : >"$1/setup.log"
  echo "$1/setup.log"
}

# zarnith_show_failure LOG: the end of the log, for a run whose log nobody can open (CI).
zarnith_show_failure() {
  echo "zarnith: the last lines of $1:" >&2
  tail -n 60 "$1" >&2
}
