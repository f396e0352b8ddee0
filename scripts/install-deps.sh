#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Runs as root, or through sudo for another user. Safe to run again: packages already
# present are left as they are, and the package lists are refreshed only when something
# is missing.
# Free Pascal (fp-compiler, and fp-units-fcl for fcl-db's TBufDataset and XML datapacket
# reader) serves only the broker's peer test, which checks our XML data packets against an
# independent implementation of the format.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcrypto++-dev
  libsqlite3-dev sqlite3
  libpq-dev postgresql
  unixodbc-dev odbc-postgresql libsqliteodbc
  nlohmann-json3-dev libpugixml-dev libcpp-httplib-dev libssl-dev
  fp-compiler fp-units-fcl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
