#!/usr/bin/env bash
# Installs what is missing, builds the Debian package and installs it
# (through sudo when not root).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" odesolve agesort shapemove
(cd "$here/build" && cpack -G DEB)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "$here"/build/desktop-trio_*_amd64.deb
