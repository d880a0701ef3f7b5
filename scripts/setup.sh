#!/usr/bin/env bash
# Installs the Debian packages that the build, the programs and the tests need.
# Does nothing when all of them are already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libmuparser-dev libxbyak-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libboost-dev libgsl-dev
  clang-14 libclang-rt-14-dev valgrind
  xvfb openbox xdotool x11-utils x11-xserver-utils imagemagick xclip
  dbus at-spi2-core python3 python3-pyatspi
  fonts-liberation fontconfig locales
  lintian appstream desktop-file-utils man-db
  weston qt6-wayland
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
