#!/usr/bin/env bash
# Runs every test binary of a build under valgrind's memcheck: no invalid
# access, no definite leak. usage: tools/valgrind/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
export QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1

# Left out by their ctest labels: the tests that read the floating-point status
# flags (valgrind does not emulate them) and the long ones (minutes at
# valgrind's speed). Each gtest binary runs once, with a filter that leaves
# out its labelled tests.
skip_labels='fpflags|long'

runs="$(cd "$build" && ctest --show-only=json-v1 | python3 -c '
import json, re, sys
skip = re.compile(sys.argv[1])
tests = json.load(sys.stdin)["tests"]
binaries, left_out = [], {}
for t in tests:
    command = t.get("command") or []
    names = [a[len("--gtest_filter="):] for a in command if a.startswith("--gtest_filter=")]
    if not names:
        continue  # not a gtest test
    binary = command[0]
    if binary not in left_out:
        binaries.append(binary)
        left_out[binary] = []
    labels = next((p["value"] for p in t.get("properties", []) if p["name"] == "LABELS"), [])
    if any(skip.fullmatch(l) for l in labels):
        left_out[binary] += names
for b in binaries:
    print(b, "--gtest_filter=-" + ":".join(left_out[b]))
' "$skip_labels")"

[ -n "$runs" ] || { echo "no gtest binaries found in $build" >&2; exit 1; }

status=0
while read -r test filter; do
  echo "== valgrind: ${test#"$build"/}"
  if ! valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
        --show-leak-kinds=definite --suppressions="$here/memcheck.supp" -q \
        "$test" "$filter" --gtest_brief=1; then
    echo "valgrind found errors in $test" >&2
    status=1
  fi
done <<< "$runs"
exit $status
