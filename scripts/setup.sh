#!/usr/bin/env bash
# Installs the Debian packages that the build, the programs and the tests need.
# Does nothing when all of them are already installed and the locale the
# suites also run in is generated.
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

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The real-window suites run once more in a locale whose decimal separator is
# ",". locale-gen builds what /etc/locale.gen lists; C.UTF-8 comes with the C
# library and stays.
if ! locale -a | grep -qix 'ru_RU.utf8'; then
  echo "Generating the locale ru_RU.UTF-8"
  "${sudo_cmd[@]}" sed -i -E 's/^# *(ru_RU\.UTF-8 UTF-8)/\1/' /etc/locale.gen
  grep -qx 'ru_RU.UTF-8 UTF-8' /etc/locale.gen \
    || echo 'ru_RU.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen
fi
