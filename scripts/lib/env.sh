# Helpers shared by the README's commands: the top of the tree, the packages each stage needs, the build. Sourced, not run.
#
# need_packages PKG...  installs the Debian packages that are missing (apt-get; sudo when not root).
# configure_and_build DIR [cmake args...]  configures and builds the tree into DIR.
# windows_build_time  exports SOURCE_DATE_EPOCH, unless set, as the time of the changelog's top entry.

ZANBREL_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# What building and testing on Linux needs. Each list is installed only where a package is missing.
ZANBREL_BUILD_PACKAGES=(g++ cmake make pkg-config libgtest-dev libgmock-dev libfltk1.3-dev libfontconfig-dev libx11-dev
  libbenchmark-dev)
ZANBREL_RUN_PACKAGES=(fonts-dejavu-core fonts-wine)
# tshark reads zanbrel-monitor's captures with the dissector; installed without questions
# (DEBIAN_FRONTEND=noninteractive leaves dumpcap without its capture rights: the tests only read files).
ZANBREL_TEST_PACKAGES=(xvfb xdotool xclip x11-utils x11-xserver-utils imagemagick fonts-dejavu-core fonts-wine python3
  ser2net tshark)
# The package's checks (scripts/test-package): debootstrap for the bare Debian 12 that builds the source
# package and takes the .deb, blhc on the build log, hardening-check (devscripts) on the programs,
# lintian, the validators, autopkgtest; the Windows installer's (scripts/windows-installer) makensis.
ZANBREL_PACKAGE_PACKAGES=(dpkg-dev file git lintian blhc devscripts autopkgtest appstream desktop-file-utils
  debootstrap)
# The fuzz targets: clang with libFuzzer and the sanitizers' runtime.
ZANBREL_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The Windows build (mingw-w64) and its tests under Wine; dpkg-dev reads the changelog's time. The
# prefix (scripts/lib/wine.sh) gives the log DejaVu Sans Mono for Fixedsys, found with fontconfig's fc-list.
ZANBREL_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb xdotool imagemagick fonts-wine ser2net
  fonts-dejavu-core fontconfig dpkg-dev)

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

# The Windows programs, the zip and the installer carry the changelog's time instead of the build's: the
# linker and strip write SOURCE_DATE_EPOCH into the programs' headers, so that the same source gives the
# same bytes whenever it is built.
windows_build_time() {
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$ZANBREL_TOP/debian/changelog" -STimestamp)}
  export SOURCE_DATE_EPOCH
}
