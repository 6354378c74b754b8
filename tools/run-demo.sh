#!/usr/bin/env bash
# Builds the two programs and starts the demo in assets/, where its music and picture are.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

tools/install-dependencies.sh run
build_release
cd assets
exec ../build/release/programs/scrolldemo/scrolldemo
