# Installs the Debian packages Tervana builds, runs and tests with, where missing.
# Sourced by play.sh, test.sh and the packaging scripts; TERVANA_PACKAGES may name more.
# mingw-w64, wine64, libz-mingw-w64-dev and googletest build the Windows build and test it under Wine.
packages="build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev libvorbis-dev
          libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick time procps
          mingw-w64 wine64 libz-mingw-w64-dev googletest ${TERVANA_PACKAGES:-}"
if [ -f "$(dirname "${BASH_SOURCE[0]}")/packages.txt" ]; then
  packages="$packages $(cat "$(dirname "${BASH_SOURCE[0]}")/packages.txt")"
fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
fi
