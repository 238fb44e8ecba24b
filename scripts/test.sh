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
(cd build && ctest --output-on-failure --parallel "$(nproc)")

cmake -S . -B build-asan -G Ninja -DQB_SANITIZE=address,undefined -DQB_BUILD_WIDGETS=OFF -DQB_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan --parallel "$(nproc)" --target data_tests
build-asan/tests/data/data_tests --gtest_brief=1
