# Helpers shared by the README's commands: the top of the tree, the packages each stage needs, the build. Sourced, not run.
#
# need_packages PKG...  installs the Debian packages that are missing (apt-get; sudo when not root).
# configure_and_build DIR [cmake args...]  configures and builds the tree into DIR.

ZANBREL_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# What building and testing on Linux needs. Each list is installed only where a package is missing.
ZANBREL_BUILD_PACKAGES=(g++ cmake make pkg-config libgtest-dev libgmock-dev libfltk1.3-dev libfontconfig-dev libx11-dev
  libbenchmark-dev)
ZANBREL_RUN_PACKAGES=(fonts-dejavu-core fonts-wine)
ZANBREL_TEST_PACKAGES=(xvfb xdotool xclip x11-utils imagemagick fonts-dejavu-core fonts-wine)
# The package's checks (scripts/test-package): cpack's dependency list, lintian, the validators, and
# debootstrap for a bare Debian 12 to install the package on.
ZANBREL_PACKAGE_PACKAGES=(dpkg-dev file lintian appstream desktop-file-utils debootstrap)
# The fuzz targets: clang with libFuzzer and the sanitizers' runtime.
ZANBREL_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The Windows build (mingw-w64) and its tests under Wine.
ZANBREL_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb xdotool imagemagick fonts-wine
  fonts-dejavu-core)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q
  as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  local dir=$1
  shift
  cmake -S "$ZANBREL_TOP" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j"$(nproc)"
}
