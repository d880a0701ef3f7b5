#!/usr/bin/env bash
# Installs what is missing, builds, and starts one of the programs:
#   scripts/run.sh odesolve | agesort | shapemove
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-}"
case "$program" in
  odesolve|agesort|shapemove) ;;
  *) echo "usage: $0 odesolve|agesort|shapemove" >&2; exit 2 ;;
esac
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" "$program"
exec "$here/build/$program/$program"
