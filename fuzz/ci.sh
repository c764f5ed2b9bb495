#!/usr/bin/env bash
# The fuzz step of continuous integration: builds the fuzz preset and runs
# every fuzz target for about a minute, starting from nothing but its seeds
# (made afresh by make_corpus.py from the script tests and examples) and the
# dictionary. Exits non-zero when any target finds anything: a crash, a
# sanitizer report, an unexpected exception, a leak, a timeout, running out
# of memory, or a target that could not be built or could not start.
#
# It installs nothing: it needs clang with libFuzzer and the sanitizer
# run-time (on Debian the packages clang and libclang-rt-dev), llvm-symbolizer
# for readable reports (llvm), cmake and python3, and says which are missing.
# The interpreter targets confine BRIX to a scratch folder with chroot, which
# needs root or unprivileged user namespaces.
#
# Everything it makes stays in build/fuzz/ci/, which is started afresh on
# every run and is outside git: the inputs that found something are in
# build/fuzz/ci/findings/TARGET/ and are also printed in base64 in the log,
# so that a finding can be reproduced from the log alone:
#   base64 -d > input <<< '...'
#   build/fuzz/fuzz/fuzz_TARGET input
#
# usage: fuzz/ci.sh [SECONDS_PER_TARGET]   (default 60)
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$root/build/fuzz/ci

missing=()
for tool in clang++ cmake python3; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "fuzz/ci.sh: missing ${missing[*]} (Debian: apt-get install clang libclang-rt-dev llvm cmake python3)" >&2
    exit 2
fi
# libFuzzer's own main comes with the compiler run-time, a package of its
# own on Debian; without it every target fails to link, later and less
# clearly.
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
    echo "fuzz/ci.sh: clang++ cannot link libFuzzer (Debian: apt-get install libclang-rt-dev)" >&2
    exit 2
fi
if ! command -v llvm-symbolizer >/dev/null; then
    echo "fuzz/ci.sh: no llvm-symbolizer: reports will show addresses only (Debian: apt-get install llvm)" >&2
fi

# A fresh work folder: the corpora start from the seeds alone, and nothing
# of an earlier run is reported again.
rm -rf "$work"
mkdir -p "$work"

status=0
FUZZ_WORK=$work "$root/fuzz/run.sh" "$seconds" || status=$?

# Print every finding so that it survives the build machine.
shopt -s nullglob
for finding in "$work"/findings/*/*; do
    target=$(basename "$(dirname "$finding")")
    size=$(stat -c %s "$finding")
    echo
    echo "== finding of fuzz_$target: $(basename "$finding") ($size bytes)"
    if [[ $size -le 16384 ]]; then
        base64 -w 0 "$finding"
        echo
    else
        echo "(too long to print; the first 16 KiB)"
        head -c 16384 "$finding" | base64 -w 0
        echo
    fi
    echo "== its log: $work/logs/$target.log"
    grep -E 'ERROR|SUMMARY|brix fuzz:|#[0-9]+ 0x[0-9a-f]+ in ' "$work/logs/$target.log" | head -30 || true
done

if [[ $status -ne 0 ]]; then
    echo "fuzz/ci.sh: failed (status $status); inputs in $work/findings/, logs in $work/logs/" >&2
fi
exit "$status"
