#!/usr/bin/env bash
# Builds the worker, launch and progress tests with ThreadSanitizer in build/tsan and runs
# them. Fails when any test fails or ThreadSanitizer reports anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_TSAN_BUILD:-$root/build/tsan}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON \
      -DVELMORA_SANITIZE=OFF -DVELMORA_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target velmora-cli velmora_engine_tests \
      velmora_job_launch_tests velmora_job_settings_tests
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=0 second_deadlock_stack=1"
export QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME=
log=$build/tsan.log
: > "$log"
cd "$build"
status=0
./velmora_engine_tests --gtest_filter='ConversionWorker*:ReencodeWorker*:JobRunner*' >>"$log" 2>&1 || status=1
./velmora_job_launch_tests >>"$log" 2>&1 || status=1
./velmora_job_settings_tests >>"$log" 2>&1 || status=1
reports=$(grep -c "WARNING: ThreadSanitizer" "$log" || true)
echo "ThreadSanitizer reports: $reports (log: $log)"
[ "$status" -eq 0 ] && [ "$reports" -eq 0 ]
