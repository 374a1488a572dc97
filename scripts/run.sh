#!/usr/bin/env bash
# Builds the optimised program and starts it; arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/run" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DVELMORA_SANITIZE=OFF -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$root/build/run" -j "$(nproc)"
if [ -x "$root/build/run/velmora" ]; then
    exec "$root/build/run/velmora" "$@"
fi
if [ $# -eq 0 ]; then set -- --help; fi
exec "$root/build/run/velmora-cli" "$@"
