#!/usr/bin/env bash
# Builds the fuzz preset and fuzzes every target (or the ones named) for a
# while each, on its own growing corpus, seeded afresh from the tree's script
# tests and examples. Fails when any target finds anything: a crash, a
# sanitizer report, an unexpected exception, a leak, a timeout or running out
# of memory. The inputs that did it are kept in build/fuzz/work/findings/.
#
# usage: fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
#   SECONDS_PER_TARGET  default 60
#   TARGET              run split list_text class_snapshot base64 lz77 byte_text extended
# environment:
#   FUZZ_FLAGS          more libFuzzer flags, e.g. "-fork=2" or "-jobs=4 -workers=2"
#   FUZZ_NO_BUILD=1     skip the build
#   FUZZ_WORK           the folder for seeds, corpora, findings and logs
#                       (default build/fuzz/work)
set -euo pipefail

seconds=${1:-60}
if [[ $# -gt 0 ]]; then shift; fi
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    targets=(split list_text class_snapshot base64 lz77 byte_text extended run)
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/fuzz
work=${FUZZ_WORK:-$build/work}

if [[ -z ${FUZZ_NO_BUILD:-} ]]; then
    (cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz)
fi

# Seeds are copied afresh every time, so they follow the tests; the corpora
# the fuzzer grows stay between runs.
rm -rf "$work/seeds"
python3 "$root/fuzz/make_corpus.py" "$root" "$work/seeds"

# The interpreter targets make their scratch folders here, so that one left
# behind by a crash is cleaned up with the next run.
export TMPDIR=$work/tmp
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"

# Freed memory goes back to the system now and then: a fuzzed program may
# use tens of megabytes, and the peaks would otherwise add up towards the
# RSS limit over a long run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1:allocator_release_to_os_interval_ms=1000}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
summary=()
for target in "${targets[@]}"; do
    binary=$build/fuzz/fuzz_$target
    if [[ ! -x $binary ]]; then
        echo "fuzz/run.sh: no target $target (was it left out of the build?)" >&2
        failed+=("$target (missing)")
        continue
    fi
    corpus=$work/corpus/$target
    findings=$work/findings/$target
    mkdir -p "$corpus" "$findings"
    log=$work/logs/$target.log
    mkdir -p "$(dirname "$log")"
    echo "== fuzz_$target for ${seconds}s"
    # Programs print; their standard output is not wanted here.
    quiet=()
    if [[ $target == run || $target == class_snapshot ]]; then quiet=(-close_fd_mask=1); fi
    # shellcheck disable=SC2086
    if "$binary" "$corpus" "$work/seeds/$target" \
        -dict="$root/fuzz/brix.dict" \
        -max_total_time="$seconds" \
        -timeout=30 \
        -rss_limit_mb=4096 \
        -malloc_limit_mb=1024 \
        -max_len=4096 \
        -artifact_prefix="$findings/" \
        -print_final_stats=1 \
        "${quiet[@]}" ${FUZZ_FLAGS:-} >"$log" 2>&1; then
        status=ok
    else
        status=FAILED
        failed+=("$target")
    fi
    # The last status line: "#N DONE cov: ..." in one process, "#N: cov: ..."
    # in fork mode.
    last=$(grep -E '^#[0-9]+([[:space:]]+DONE|:) ' "$log" | tail -1 || true)
    if [[ -z $last ]]; then
        # A finding among the seeds stops the target before its first
        # status line; the last line it did print says how far it got.
        last=$(grep -E '^#[0-9]+[[:space:]]' "$log" | tail -1 || true)
    fi
    if [[ -n $last ]]; then
        runs=${last%%[:[:space:]]*}
        summary+=("$(printf '%-15s %-6s runs=%-9s %s' "$target" "$status" "${runs#\#}" "cov:${last#*cov:}")")
    else
        summary+=("$(printf '%-15s %-6s (no status line, see %s)' "$target" "$status" "$log")")
    fi
    if [[ $status == FAILED ]]; then
        grep -E 'ERROR|SUMMARY|brix fuzz:|Test unit written' "$log" | head -20 >&2 || true
    fi
done

rm -rf "$TMPDIR"
echo
printf '%s\n' "${summary[@]}"
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzz/run.sh: findings in: ${failed[*]} (inputs in $work/findings/, logs in $work/logs/)" >&2
    exit 1
fi
