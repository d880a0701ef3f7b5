#!/usr/bin/env bash
# Runs every test binary of a build under valgrind's memcheck: no invalid
# access, no definite leak. usage: tools/valgrind/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:?build directory}"
export QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1

# Valgrind does not emulate the floating-point status flags, so the tests of
# fault detection (their names say Fault) cannot pass under it.
filter='-*Fault*'

status=0
for test in platform/tests/platform_tests platform/tests/platform_window_tests \
            odesolve/tests/odesolve_tests odesolve/tests/odesolve_window_tests \
            agesort/tests/agesort_tests agesort/tests/agesort_window_tests \
            shapemove/tests/shapemove_tests shapemove/tests/shapemove_window_tests; do
  echo "== valgrind: $test"
  if ! valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
        --show-leak-kinds=definite --suppressions="$here/memcheck.supp" -q \
        "$build/$test" --gtest_filter="$filter" --gtest_brief=1; then
    echo "valgrind found errors in $test" >&2
    status=1
  fi
done
exit $status
