#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless:
# the unit and window tests (Qt's offscreen platform) and the benchmark once,
# the programs in a real X session (Xvfb, a window manager, the accessibility
# bus), the same in a locale whose decimal separator is "," and at scales 1.5
# and 2, each program on Wayland (Weston's headless back end), the Release
# build with its unit and window tests, the Debian package through lintian
# and the metadata validators, the unit and window tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer and under valgrind's
# memcheck, and a short run of each fuzzer. FUZZ_SECONDS sets the fuzzers'
# time (default 30).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-30}"
# After the sanitized tests, each program so built takes a storm of random real
# input: STORM_SECONDS per program (default 50) from STORM_SEED (default 15).
storm_seconds="${STORM_SECONDS:-50}"
storm_seed="${STORM_SEED:-15}"
export QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1

step() { printf '\n=== %s\n' "$*"; }

# Configures a preset's tree unless it is there with warnings as errors.
configure() {
  local preset="$1" dir="$2"
  if [ ! -f "$dir/build.ninja" ] \
     || ! grep -Eqx 'CMAKE_COMPILE_WARNING_AS_ERROR:[A-Z]+=ON' "$dir/CMakeCache.txt"; then
    (cd "$here" && cmake --preset "$preset" >/dev/null)
  fi
}

# Each ctest run's count goes into the closing total.
passed=0
counted_ctest() {
  local log
  log="$(mktemp)"
  ctest --output-on-failure -j "$jobs" "$@" | tee "$log"
  local n
  n="$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)"
  rm -f "$log"
  passed=$((passed + ${n:-0}))
}

bash "$here/scripts/setup.sh"

step "build and test"
bash "$here/scripts/build.sh"
cd "$here/build"
counted_ctest -LE e2e

step "the programs in a real window (Xvfb, openbox, accessibility bus), in C.UTF-8 and ru_RU.UTF-8"
counted_ctest -L e2e -LE "hidpi|wayland"

step "the same at scale 1.5 and 2, as on high-DPI screens"
counted_ctest -L hidpi

step "each program on Wayland (Weston, headless)"
counted_ctest -L wayland

# The Release build (-O3) warns where -O2 does not, and its optimiser is the
# one that could move arithmetic across a flag test: it is built with warnings
# as errors and its unit and window tests run too.
step "Release build (-O3, warnings as errors) and its unit and window tests"
configure release "$here/build-release"
cmake --build "$here/build-release"
cd "$here/build-release"
counted_ctest -LE e2e
cd "$here"

step "the Debian package: lintian, AppStream, desktop entries, manual pages"
bash "$here/packaging/check.sh" "$here/build"

step "build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
configure asan "$here/build-asan"
cmake --build "$here/build-asan"
cd "$here/build-asan"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS="suppressions=$here/tools/sanitizers/lsan.supp" \
  counted_ctest -LE e2e
cd "$here"

step "random input storm under the sanitizers, ${storm_seconds}s per program, seed ${storm_seed}"
for program in odesolve agesort shapemove; do
  STORM_SECONDS="$storm_seconds" STORM_SEED="$storm_seed" \
    /usr/bin/python3 "$here/e2e/storm.py" "$here/build-asan/$program/$program"
  passed=$((passed + 1))
done

step "valgrind memcheck"
bash "$here/tools/valgrind/run.sh" "$here/build"

step "fuzzers, ${fuzz_seconds}s each"
configure fuzz "$here/build-fuzz"
cmake --build "$here/build-fuzz" --target floatconv_fuzz solver_fuzz personlist_fuzz typed_system_fuzz system_text_fuzz
for f in floatconv solver personlist typed_system system_text; do
  work="$(mktemp -d)"
  "$here/build-fuzz/fuzz/${f}_fuzz" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" "$here/fuzz/corpus/$f" 2>"$work.log" || {
      cat "$work.log" >&2; echo "fuzzer $f failed" >&2; exit 1; }
  grep -E '^Done|number_of_executed_units' "$work.log" | sed "s/^/$f: /"
  rm -rf "$work" "$work.log"
done

step "all stages passed"
echo "total: $passed passed, 0 failed"
