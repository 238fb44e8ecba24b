#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite, then the
# data tests (tables and list files, damaged ones included) once more under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

scripts/build.sh build

# The HTTP jobs once more under ThreadSanitizer: worker threads, the report
# hand-off to the window thread and aborted jobs must stay free of races.
cmake -S . -B build-tsan -G Ninja -DQB_SANITIZE=thread -DQB_BUILD_WIDGETS=OFF -DQB_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan --parallel "$(nproc)" --target http_tests
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/http/http_tests --gtest_brief=1

(cd build && ctest --output-on-failure --parallel "$(nproc)")

cmake -S . -B build-asan -G Ninja -DQB_SANITIZE=address,undefined -DQB_BUILD_WIDGETS=OFF -DQB_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan --parallel "$(nproc)" --target data_tests
build-asan/tests/data/data_tests --gtest_brief=1

# The real window on a virtual display: harvest, stop, close, list files, second start.
if [ -z "${QB_SKIP_WINDOW_SMOKE:-}" ]; then
    tests/app/window-smoke-test.sh build
fi
