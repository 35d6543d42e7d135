#!/bin/sh
# Runs both engine fuzz targets, seeded with the conformance cases.
#   tests/engine/fuzz/run.sh BUILD_DIR [SECONDS]
# BUILD_DIR is a build configured with -DROMULET_FUZZ=ON (clang). Corpora,
# logs and crashing inputs go to BUILD_DIR/fuzz-work/. Copy each crash into
# tests/engine/fuzz/regressions/{source,bytecode}/ under a telling name.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
suite=$(dirname "$here")
build=$(cd "$1" && pwd)
seconds=${2:-1800}
work=$build/fuzz-work
mkdir -p "$work/source-corpus" "$work/bytecode-corpus" "$work/source-crashes" "$work/bytecode-crashes"

# Seeds: every case as source; every case that compiles as bytecode.
for f in "$suite"/*/*.nut; do
    name=$(basename "$(dirname "$f")")_$(basename "$f" .nut)
    cp "$f" "$work/source-corpus/$name.nut"
    if [ -x "$build/run/romulet-script" ]; then
        "$build/run/romulet-script" -c "$f" -o "$work/bytecode-corpus/$name.cnut" >/dev/null 2>&1 || true
    fi
done

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
run() {
    target=$1
    kind=$2
    shift 2
    # Fork mode with ignore_*: one crash does not end the run; every
    # crashing input still lands in the crashes folder.
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=8192 -print_final_stats=1 -fork=2 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 "$@" \
        -artifact_prefix="$work/$kind-crashes/" "$work/$kind-corpus" \
        >"$work/$kind.log" 2>&1 || true
}
run engine_fuzz_source source -dict="$here/squirrel.dict" &
run engine_fuzz_bytecode bytecode &
wait
for kind in source bytecode; do
    echo "== $kind: $(ls "$work/$kind-crashes" | wc -l) crashing inputs"
    tail -n 12 "$work/$kind.log"
done
