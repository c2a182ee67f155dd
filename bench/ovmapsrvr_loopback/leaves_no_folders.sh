#!/usr/bin/env bash
# Runs the map data client's benchmarks briefly (the disk cache and the loopback server among
# them) with a temporary folder of their own: once they end, the folder must be empty again.
set -u
bench=$1
tmp=$(mktemp -d)
TMPDIR=$tmp "$bench" --benchmark_min_time=0.01 \
  --benchmark_filter='BM_StartDownloadWarmDisk|BM_BlocksPerSecondFromLoopback/4096' >"$tmp.log" 2>&1
rc=$?
left=$(ls -A "$tmp")
rm -rf "$tmp"
if [ "$rc" -ne 0 ]; then
  cat "$tmp.log"; rm -f "$tmp.log"
  echo "the benchmark failed ($rc)"
  exit 1
fi
rm -f "$tmp.log"
if [ -n "$left" ]; then
  echo "left behind in the temporary folder: $left"
  exit 1
fi
