#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_TEST_BUILD:-$root/build/test}
"$root/scripts/install-deps.sh"
# A run killed while the install test had moved the build folder aside left it there.
if [ ! -e "$build" ] && [ -d "$build.hidden-by-install-test" ]; then
    mv "$build.hidden-by-install-test" "$build"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DVELMORA_SANITIZE=ON -DVELMORA_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
