#!/usr/bin/env bash
# Benchmarks of the live archive (DRUMLIN /watch), run at the end of
# `make bench` (scripts/bench.sh). bench/live_digitisers simulates
# three-component digitisers at 100 samples per second writing their hourly
# files block by block, each block when its last sample is due, sped up by a
# factor, while DRUMLIN follows them into an archive; it measures the
# latency from a block's write to its samples in their day file, DRUMLIN's
# processor time against one batch run over the same complete files, its
# wakeups while nothing arrives, its memory after the first and the last
# simulated day, and checks that the live archive is the batch run's byte
# for byte. Then a week of files is taken up as a backlog, on a fresh
# archive and on one that holds it all (a restart after kill -9), against
# the batch run of the same files.
#
#   scripts/bench_live.sh [build-folder]     BENCH_RUNS=n sets the runs per side (5)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
runs="${BENCH_RUNS:-5}"
drumlin="$build/converter/program/DRUMLIN"
digitisers="$build/bench/live_digitisers"
msd_index="$build/index/msd_index"
cmake --build "$build" -j2 --target DRUMLIN live_digitisers msd_index >/dev/null
source scripts/bench_timing.sh

work="$(mktemp -d "${TMPDIR:-/tmp}/live-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# simulate NAME SYSTEMS HOURS SPEEDUP: one run of the simulation; its
# figures in the variables of the line it prints.
simulate() {
  local out
  out=$("$digitisers" "$drumlin" "$work/$1" "$2" "$3" "$4") ||
    { echo "bench: the live archive of $1 is not the batch run's ($out)" >&2; exit 1; }
  p50=$(sed -n 's/.*latency p50 \([0-9.]*\) s.*/\1/p' <<<"$out")
  p99=$(sed -n 's/.* p99 \([0-9.]*\) s.*/\1/p' <<<"$out")
  fill=$(sed -n 's/.*; fill \([0-9.]*\) s.*/\1/p' <<<"$out")
  blocks=$(sed -n 's/^blocks \([0-9]*\) .*/\1/p' <<<"$out")
  cpu_live=$(sed -n 's/^cpu live \([0-9.]*\) s.*/\1/p' <<<"$out")
  cpu_plain=$(sed -n 's/.* plain \([0-9.]*\) s.*/\1/p' <<<"$out")
  wakeups=$(sed -n 's/^wakeups \([0-9-]*\)/\1/p' <<<"$out")
  rss_first=$(sed -n 's/^rss first-day \([0-9-]*\) kB.*/\1/p' <<<"$out")
  rss_last=$(sed -n 's/.* last \([0-9-]*\) kB/\1/p' <<<"$out")
}

echo
echo "== Live archive (/watch): simulated digitisers, 100 samples/s, hourly files, each block written when due"

simulate pair 2 1 100
echo "   a digitiser pair (6 streams), one hour at 100 times real pace: $blocks blocks;" \
  "a record fills in $fill s; latency p50 $p50 s, p99 $p99 s; the archive the batch run's"
goal=$(awk -v f="$fill" 'BEGIN { printf "%.3f", f + 1 }')
figure "latency p50, digitiser pair (s; goal: fill + 1 s)" "$p50" "<=" "$goal"
figure "latency p99, digitiser pair (s; goal: fill + 1 s)" "$p99" "<=" "$goal"

simulate many 100 0.34 100
echo "   100 digitisers (300 streams), 20 minutes at 100 times real pace: $blocks blocks;" \
  "latency p50 $p50 s, p99 $p99 s; the archive the batch run's"
goal=$(awk -v f="$fill" 'BEGIN { printf "%.3f", f + 1 }')
figure "latency p99, 300 streams (s; goal: fill + 1 s)" "$p99" "<=" "$goal"

# The processor time of a day followed block by block, twice.
ratios=()
for ((i = 0; i < (runs < 2 ? runs : 2); i++)); do
  simulate day 2 24 2000
  ratios+=("$(ratio "$cpu_live" "$cpu_plain")")
  echo "   a digitiser pair, a day at 2000 times real pace ($blocks blocks): DRUMLIN /watch" \
    "$cpu_live s of processor time, the batch run over the complete files $cpu_plain s;" \
    "$wakeups wakeups in 3 s with nothing to do"
done
figure "processor time of a day followed (/watch / batch)" "$(median "${ratios[@]}")" "<=" 1.5
figure "wakeups while nothing arrives (3 s)" "$wakeups" "<=" 0

simulate week 2 168 20000
echo "   a week at 20000 times real pace: resident memory $rss_first kB after the first day," \
  "$rss_last kB after the seventh; processor time $cpu_live s against $cpu_plain s"
figure "memory after 7 days / after 1 day" "$(ratio "$rss_last" "$rss_first")" in 0.90-1.10

# backlog ARCHIVE: DRUMLIN /watch started on the week's files, until it has
# taken up the backlog and follows (its lines read from a FIFO as they
# come: nothing polls beside it); then stopped.
backlog() {
  local fifo="$work/backlog.fifo" line
  rm -f "$fifo" && mkfifo "$fifo"
  "$drumlin" "$work/week/in/*.YCF" "/sds:$1" /streams /net:XX /watch >"$fifo" 2>&1 &
  local pid=$!
  while IFS= read -r line; do
    if [[ $line =~ ^Following\ [0-9]+\ files?\ in ]]; then
      kill -TERM "$pid"
      cat >/dev/null  # the rest, until it ends
    fi
  done <"$fifo"
  wait "$pid" || { echo "bench: /watch failed on the backlog" >&2; exit 1; }
}
week_files=$(find "$work/week/in" -name '*.YCF' | wc -l)
compare "$runs" 'fresh "$work/b1"' 'backlog "$work/b1"' \
  'fresh "$work/b2"' '"$drumlin" "$work/week/in/*.YCF" "/sds:$work/b2" /streams /net:XX'
# The day files byte for byte; each index (which holds the day files' times
# and inodes) as its day files give it.
diff -r --exclude='timeseries.sqlite*' "$work/b1" "$work/b2" >/dev/null ||
  { echo "bench: the backlog's archive differs" >&2; exit 1; }
for archive in "$work/b1" "$work/b2"; do
  "$msd_index" --check "$archive" >/dev/null || { echo "bench: the index of $archive differs" >&2; exit 1; }
done
echo "   a week's backlog ($week_files files) into a fresh archive: /watch $side_a, batch run $side_b"
figure "restart on a week's backlog, fresh archive (/watch / batch)" "$(ratio "$med_a" "$med_b")" "<=" 1.2
compare "$runs" : 'backlog "$work/b1"' : '"$drumlin" "$work/week/in/*.YCF" "/sds:$work/b2" /streams /net:XX'
echo "   the same over an archive that holds it all (a restart after kill -9): /watch $side_a," \
  "batch run $side_b"
figure "restart on a week's backlog, full archive (/watch / batch)" "$(ratio "$med_a" "$med_b")" "<=" 1.2

echo
echo "== Live archive goals"
printf '%s\n' "${summary[@]}"
