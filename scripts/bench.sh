#!/usr/bin/env bash
# Builds the default preset and runs the benchmarks: the data broker's packets, the native
# drivers' pooling and kept-prepared statements on a throwaway PostgreSQL server, and the
# vehicle list through the database stand-ins on the large demo data (SQLite and a throwaway
# PostgreSQL server), and what the data-access layer adds to the vehicle list against the
# driver families used directly (large demo data, both families, both engines). Extra
# arguments go to the vehicle-list benchmark
# (e.g. scripts/bench.sh --rounds 100 --plan). Exits non-zero when a build step or a run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
if (( jobs > 4 )); then jobs=4; fi  # leave the machine to the measurement's server too
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
echo "== broker: data packets"
build/default/bench/broker/broker_packet_bench
echo "== drivers: pooling and kept-prepared statements"
build/default/bench/drivers/driver_bench
echo "== dbserver: vehicle list"
build/default/bench/dbserver/vehicle_list_bench --size large "$@"
echo "== xdb: vehicle list through the data-access layer"
build/default/bench/xdb/xdb_bench --size large
