#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every test:
#   0. every tracked C, C++ and CUDA source is formatted as .clang-format says;
#   1. the normal build (with the CUDA backend when nvcc is present), warnings as errors;
#   2. the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the fuzz targets for a bounded time each: the definition reader (FUZZ_SECONDS, default 60)
#      and the renderer's picture reading (PICTURE_FUZZ_SECONDS, default 20).
# Pass --quick to run only step 1.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
quick=0
[ "${1:-}" = "--quick" ] && quick=1

# Runs ctest in a build folder (the first argument; more arguments go to ctest) and adds its
# counts to the totals printed at the end. The build folders register their tests by group, a
# suite run in one process (EDGE_BLEED_TEST_GROUPS): the counts are still of tests, read from the
# groups' GoogleTest reports (scripts/test_counts.py), and the failed tests are named there.
passed=0
failed=0
skipped=0
run_ctest() {
  local dir=$1
  shift
  local junit status counts
  junit=$(mktemp)
  rm -rf "$dir/test-reports"
  if ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit "$junit" "$@"; then
    status=0
  else
    status=$?
  fi
  if [ -s "$junit" ] && counts=$(python3 scripts/test_counts.py "$junit" "$dir/test-reports"); then
    grep '^failed: ' <<<"$counts" || true
    read -r p f s < <(tail -n 1 <<<"$counts")
    passed=$((passed + p))
    failed=$((failed + f))
    skipped=$((skipped + s))
  fi
  rm -f "$junit"
  if [ "$status" -ne 0 ]; then
    echo "$passed passed, $((failed > 0 ? failed : 1)) failed, $skipped skipped"
    exit "$status"
  fi
}

# Each stage's wall time, printed before the closing counts.
stage_name=""
stage_start=$SECONDS
stage_times=""
stage() {
  [ -n "$stage_name" ] && stage_times+="$stage_name $((SECONDS - stage_start)) s, "
  stage_name=$1
  stage_start=$SECONDS
  [ -n "$1" ] && echo "== $1 =="
  return 0
}

stage "packages"
scripts/install-deps.sh

stage "formatting"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.c' '*.cpp' '*.h' '*.cu' '*.cuh'
else
  find . -path ./build\* -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.cu' -o -name '*.cuh' \) -print0
fi | xargs -0 clang-format --dry-run --Werror

# Line tables (-g1) instead of full debug information: backtraces still name files and lines,
# and compiling and linking take about a quarter less time than with -g.
line_tables=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
             -DCMAKE_C_FLAGS_DEBUG="-g1" -DCMAKE_CXX_FLAGS_DEBUG="-g1")

stage "build and test"
cmake -S . -B build -G Ninja -DEDGE_BLEED_WERROR=ON -DEDGE_BLEED_TEST_GROUPS=ON "${line_tables[@]}"
cmake --build build -j "$jobs"
run_ctest build
if [ $quick -eq 1 ]; then
  stage ""
  echo "stage times: ${stage_times%, }, total ${SECONDS} s"
  echo "$passed passed, $failed failed, $skipped skipped"
  exit 0
fi

stage "sanitizer build and test"
# Leak checking is on: every test program must end with its threads joined, or LeakSanitizer's
# exit-time tracer may crash reading a live thread's dynamic thread-local storage (a loaded
# bundle's); the render tests end the host's multi-thread workers once every test has run.
# The fast paths' re-runs with the instruction set capped (avx2., baseline.) are left to the
# normal build: under the sanitizers at -O0 they took a third of this stage, and the same vector
# loops' memory accesses are checked here at the machine's own instruction set. So is the
# 16383-row frame with the large blur, the slowest case by far at -O0 (a minute and a half of
# this stage's CPU): the 16384-row and 8191-row cases keep frames over 4096 pixels and the flood's
# extra passes under the sanitizers. The runs of passes into their own outputs take the same
# vector loops over other arrays as the runs checked here; the whole-frame render tests check
# that arrangement under the sanitizers, and the normal build checks it case by case.
sanitize_exclude='^(avx2|baseline)\.|^Cases/FastPathMatchesBodies\..*/Height16383BlurLarge$|^Cases/FastPathMatchesBodies\.RunsIntoTheirOwnOutput'
# The build folder leaves these tests out of its groups; ctest leaves out any registered alone.
# Debug (-O0): most sanitized tests are a process start-up that -O1 does not shorten, while -O1
# doubles the compile time of the test sources; it would cost more than it saves.
cmake -S . -B build-sanitize -G Ninja -DEDGE_BLEED_SANITIZE=ON -DEDGE_BLEED_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DEDGE_BLEED_TEST_GROUPS=ON -DEDGE_BLEED_TEST_EXCLUDE="$sanitize_exclude" "${line_tables[@]}"
cmake --build build-sanitize -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
run_ctest build-sanitize -E "$sanitize_exclude"

stage "fuzz"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DEDGE_BLEED_FUZZ=ON -DEDGE_BLEED_TESTS=OFF -DEDGE_BLEED_BENCH=OFF
cmake --build build-fuzz -j "$jobs" --target fuzzers
# Each target runs on a core of its own, side by side where there are cores for them (a budget is
# wall time, so each still gets all of its own); their outputs are shown one after the other.
fuzz_names=()
fuzz_pids=()
fuzz_status=0
finish_fuzzer() { # waits for the oldest target still running and shows its output
  local status=0
  wait "${fuzz_pids[0]}" || status=$?
  echo "-- ${fuzz_names[0]} --"
  cat "build-fuzz/${fuzz_names[0]}.log"
  [ "$status" -eq 0 ] || fuzz_status=$status
  fuzz_pids=("${fuzz_pids[@]:1}")
  fuzz_names=("${fuzz_names[@]:1}")
}
for fuzzer in build-fuzz/tests/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  cp -n tests/fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
  seconds=${FUZZ_SECONDS:-60}
  leaks=1
  if [ "$name" = picture_fuzz ]; then
    # The picture reader runs the system's OpenImageIO, whose readers leak a few bytes when a
    # malformed file makes libpng or libjpeg jump out of them; leaks are not what this target
    # looks for (crashes, hangs, memory beyond the limit are). Its own, shorter budget.
    seconds=${PICTURE_FUZZ_SECONDS:-20}
    leaks=0
  fi
  ASAN_OPTIONS=detect_leaks=$leaks "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -detect_leaks=$leaks "$corpus" >"build-fuzz/$name.log" 2>&1 &
  fuzz_names+=("$name")
  fuzz_pids+=($!)
  if [ "${#fuzz_pids[@]}" -ge "$jobs" ]; then finish_fuzzer; fi
done
while [ "${#fuzz_pids[@]}" -gt 0 ]; do finish_fuzzer; done
[ "$fuzz_status" -eq 0 ] || exit "$fuzz_status"
stage ""
echo "stage times: ${stage_times%, }, total ${SECONDS} s"
# Skipped tests are the CUDA comparisons on a machine without a GPU.
echo "$passed passed, $failed failed, $skipped skipped"
