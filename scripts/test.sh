#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite: the HTTP tests
# under ThreadSanitizer, the data tests (damaged list files included) under
# AddressSanitizer and UndefinedBehaviorSanitizer, then every test in CTest.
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

cmake -S . -B build-asan -G Ninja -DQB_SANITIZE=address,undefined -DQB_BUILD_WIDGETS=OFF -DQB_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan --parallel "$(nproc)" --target data_tests
build-asan/tests/data/data_tests --gtest_brief=1

# Everything else, the real window on a virtual display included (QB_SKIP_WINDOW_SMOKE skips that one).
skip=()
if [ -n "${QB_SKIP_WINDOW_SMOKE:-}" ]; then skip=(-E WindowSmoke); fi
(cd build && ctest --output-on-failure --parallel "$(nproc)" "${skip[@]}")
