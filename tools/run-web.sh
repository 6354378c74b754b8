#!/usr/bin/env bash
# Builds the browser version of scrolldemo and serves it on 127.0.0.1 (port $1, 8000 unless
# given) until Ctrl+C. Pages from file:// cannot load its module script, hence the server.
set -euo pipefail
cd "$(dirname "$0")/.."

port="${1:-8000}"
tools/build-web.sh
echo "run-web: open http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web
