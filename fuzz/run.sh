#!/usr/bin/env bash
# Builds the fuzz targets (clang 14, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for FUZZ_SECONDS (30 by default), FUZZ_JOBS
# (half the processors, at least 3, by default) at a time, each from a copy of its seed
# corpus (fuzz/corpus/<target>/, which stays as it is) with its dictionary
# (fuzz/dict/<target>.dict). A crash, a time-out,
# a leak or an out-of-memory fails the run; the reproducer stays in the scratch folder and
# its path, its bytes (base64) and the end of the target's log are printed.
#   fuzz/run.sh                         # every target
#   fuzz/run.sh ObjTextFuzzer           # the targets named
#   FUZZ_SECONDS=600 fuzz/run.sh PngReaderFuzzer
# BUILD_DIR (default build-fuzz) is the build folder; the runs go to $BUILD_DIR/fuzz-runs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-30}
HALF=$(( $(nproc) / 2 ))
JOBS=${FUZZ_JOBS:-$(( HALF > 3 ? HALF : 3 ))}

# The longest input of each target: enough for its seeds, small enough to keep inputs quick.
declare -A MAX_LEN=(
  [DocumentReaderFuzzer]=65536
  [ObjTextFuzzer]=4096
  [StlReaderFuzzer]=4096
  [JaydevReplyFuzzer]=4096
  [JaydevImageFuzzer]=4096
  [ProtocolMessageFuzzer]=4096
  [PfmHeaderFuzzer]=256
  [PngReaderFuzzer]=8192
  [EncodedImageFuzzer]=4096
  [PqzFrameFuzzer]=4096
  [PqzStreamFuzzer]=4096
  [SerialProtocolFuzzer]=4096
  [KelvraDocumentFuzzer]=4096
  [KelvraDiscoveryFuzzer]=4096
  [OmbrinLocatorFuzzer]=4096
  [PrevisorDiscoveryFuzzer]=4096
  [BlendFileFuzzer]=4096
  [WarpFileFuzzer]=8192
  [JsonMeshFuzzer]=4096
  [DeviceTrafficFuzzer]=4096
  [UploadTokenFuzzer]=1024
  [TextureCodecFuzzer]=8192
  [AutomationStreamFuzzer]=4096
  [TessalyDiscoveryFuzzer]=256
)
ALL_TARGETS=(DocumentReaderFuzzer ObjTextFuzzer StlReaderFuzzer JaydevReplyFuzzer JaydevImageFuzzer
             ProtocolMessageFuzzer PfmHeaderFuzzer PngReaderFuzzer EncodedImageFuzzer
             PqzFrameFuzzer PqzStreamFuzzer SerialProtocolFuzzer KelvraDocumentFuzzer KelvraDiscoveryFuzzer
             OmbrinLocatorFuzzer BlendFileFuzzer WarpFileFuzzer JsonMeshFuzzer DeviceTrafficFuzzer
             UploadTokenFuzzer PrevisorDiscoveryFuzzer TextureCodecFuzzer
             AutomationStreamFuzzer TessalyDiscoveryFuzzer)
if [ $# -gt 0 ]; then TARGETS=("$@"); else TARGETS=("${ALL_TARGETS[@]}"); fi
for t in "${TARGETS[@]}"; do
  [ -n "${MAX_LEN[$t]:-}" ] || { echo "unknown fuzz target: $t (known: ${ALL_TARGETS[*]})" >&2; exit 2; }
done

cmake -S . -B "$BUILD_DIR" -G Ninja -DPLYRA_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$BUILD_DIR" --target "${TARGETS[@]}"

RUNS="$BUILD_DIR/fuzz-runs"
rm -rf "$RUNS"
mkdir -p "$RUNS"
RUNS=$(cd "$RUNS" && pwd)
BIN=$(cd "$BUILD_DIR/bin" && pwd)

# One target: a scratch folder with the corpus copy, the log and any reproducer.
run_one() {
  local t=$1 dir="$RUNS/$1"
  mkdir -p "$dir/corpus" "$dir/tmp"
  cp fuzz/corpus/"$t"/* "$dir/corpus/"
  local dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="$PWD/fuzz/dict/$t.dict")
  local rc=0
  (cd "$dir" && TMPDIR="$dir/tmp" "$BIN/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
     -max_len="${MAX_LEN[$t]}" "${dict[@]}" -artifact_prefix="$dir/" -print_final_stats=1 corpus \
     >"$dir/log" 2>&1) || rc=$?
  echo "$rc" >"$dir/rc"
}

running=0
for t in "${TARGETS[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-24s %8s %10s %22s\n' target exec/s runs "corpus (files/bytes)"
for t in "${TARGETS[@]}"; do
  dir="$RUNS/$t"
  rc=$(cat "$dir/rc")
  seeds=$(ls fuzz/corpus/"$t" | wc -l)
  seedBytes=$(cat fuzz/corpus/"$t"/* | wc -c)
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$dir/log" | tail -1 || true)
  speed=$(sed -n 's/.*exec\/s: \([0-9]*\).*/\1/p' <<<"$done_line")
  runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$done_line")
  corpus=$(sed -n 's/.*corp: \([0-9]*\/[0-9A-Za-z]*\).*/\1/p' <<<"$done_line")
  printf '%-24s %8s %10s %22s\n' "$t" "${speed:-?}" "${runs:-?}" "$seeds/${seedBytes}b -> ${corpus:-?}"
  artifacts=$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' \
                -o -name 'oom-*' \) | sort)
  if [ "$rc" != 0 ] || [ -n "$artifacts" ]; then
    failed=1
    echo "=== $t FAILED (exit $rc); the end of its log:"
    tail -n 80 "$dir/log"
    for a in $artifacts; do
      echo "=== reproducer $a ($(wc -c <"$a") bytes), base64:"
      base64 -w 76 "$a"
      echo "=== run it again: $BIN/$t $a"
    done
  fi
done
exit "$failed"
