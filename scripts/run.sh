#!/usr/bin/env bash
# Installs what the project needs, builds it, and runs what the system has so far. Until the
# host process exists, that is the administration tool on a demo settings store and cipher
# key file under build/demo/, made on the first run (and again when one of them is removed).
# GRADE_BUILD_JOBS limits the parallel build jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "${GRADE_BUILD_JOBS:-$(nproc)}"

demo=build/demo
store=$demo/registry.reg
keyfile=$demo/cipher.key
admin=(build/default/programs/grade-admin --registry "$store" --keyfile "$keyfile")
mkdir -p "$demo"

set_connect_strings=false
if [ ! -e "$keyfile" ]; then
  "${admin[@]}" create-key
  # Connect strings enciphered with an earlier key no longer decipher.
  set_connect_strings=true
fi
if [ ! -e "$store" ]; then
  "${admin[@]}" import demo/settings.reg
  set_connect_strings=true
fi
if [ "$set_connect_strings" = true ]; then
  # Demo credentials, passed on standard input as real ones should be.
  echo 'User ID=GRADE;Password=grade;Data Source=GRADEDEMO' |
    "${admin[@]}" set-connect --id 211 --connect-string - --used-database ORACLE --owner GRADE
  echo 'Provider=SQLOLEDB;Data Source=localhost;Initial Catalog=GRADE;User ID=grade;Password=grade' |
    "${admin[@]}" set-connect --id 212 --connect-string - --used-database MSSQL --owner dbo
fi

echo
echo "Settings of $store:"
"${admin[@]}" show
