#!/usr/bin/env bash
# Installs what the project needs, builds it, and runs what the system has so far.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
echo "Built. The administration tool and the host are not part of this build yet."
