#!/usr/bin/env bash
# Builds the two programs and starts the demo in assets/, where its music and picture are.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh run
cmake --preset release >/dev/null
cmake --build --preset release
cd assets
exec ../build/release/programs/scrolldemo/scrolldemo
