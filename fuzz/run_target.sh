#!/bin/sh
# Runs a fuzz target over its seed corpus with a temporary folder of its
# own, then fails if the target left anything in it.
#   run_target.sh TARGET CORPUS [ARGUMENTS...]
# Built with libFuzzer, ARGUMENTS are its options (-runs=N ...) and the
# new inputs it finds go to a scratch corpus, never into the tree's seeds;
# otherwise the target replays the seeds once.
set -eu
target=$1
corpus=$2
shift 2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-fuzz-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp" "$scratch/found"
status=0
if [ $# -gt 0 ]; then
    TMPDIR="$scratch/tmp" "$target" "$@" "$scratch/found" "$corpus" || status=$?
else
    TMPDIR="$scratch/tmp" "$target" "$corpus" || status=$?
fi
if [ "$status" -ne 0 ]; then
    exit "$status"
fi
left=$(ls -A "$scratch/tmp")
if [ -n "$left" ]; then
    echo "$target left files behind in its temporary folder: $left" >&2
    exit 1
fi
