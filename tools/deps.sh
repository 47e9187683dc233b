#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the program need. Run as root.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libfluidsynth-dev libasound2-dev timgm6mb-soundfont
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-wine fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
  xvfb xauth xdotool libx11-dev imagemagick qpdf poppler-utils python3-mido timidity openttd-openmsx
  xdg-utils desktop-file-utils shared-mime-info libglib2.0-bin libqt6svg6 locales
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
