#!/usr/bin/env bash
# Benchmarks of reading a window out of an SDS archive, run at the end of
# `make bench` (scripts/bench.sh): ten minutes of three channels at 100
# samples per second (512-byte Steim-2 records, as many archives hold them)
# cut by msd_cut --sds and drawn by msd_plot --sds from a month's archive,
# against the same from an archive of that day alone (the cost of a window
# must not grow with the archive), and the cut against libmseed reading the
# day files the window needs whole (bench/mseed_window_whole). Both sides of
# a cut write a new file every time. A cut takes milliseconds, so each timed
# run of either side is 20 cuts in a row (a quick look: 5). The archives are
# made by bench/sds_bench_archive in a temporary folder removed at the end.
#
#   scripts/bench_window.sh [build-folder]     BENCH_RUNS=n sets the runs per side (5)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
runs="${BENCH_RUNS:-5}"
msd_cut="$build/viewer/msd_cut"
msd_plot="$build/viewer/msd_plot"
cmake --build "$build" -j2 --target msd_cut msd_plot sds_bench_archive mseed_window_whole \
  >/dev/null
source scripts/bench_timing.sh

work="$(mktemp -d "${TMPDIR:-/tmp}/window-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# May 2024 (days 122 to 152) and, alone, 2024-05-16 (day 137).
"$build/bench/sds_bench_archive" "$work/month" 2024 122 31
"$build/bench/sds_bench_archive" "$work/day" 2024 137 1
sync
window=(--start 2024-05-16T12:00:00 --end 2024-05-16T12:10:00 --select 'XX.BN01..HH?')
whole=()  # the day files the window needs: its day and the day before
for c in HHZ HHN HHE; do
  for d in 136 137; do whole+=("$work/month/2024/XX/BN01/$c.D/XX.BN01..$c.D.2024.$d"); done
done
# The sides: COUNT runs in a row, each output removed before it.
cuts() {  # cuts COUNT ARCHIVE
  for ((n = 0; n < $1; n++)); do
    rm -f "$work/$2.msd"
    "$msd_cut" -o "$work/$2.msd" --sds "$work/$2" "${window[@]}" >/dev/null
  done
}
whole_cuts() {  # whole_cuts COUNT
  for ((n = 0; n < $1; n++)); do
    rm -f "$work/whole.msd"
    "$build/bench/mseed_window_whole" "$work/whole.msd" 2024-05-16T12:00:00 2024-05-16T12:10:00 \
      "${whole[@]}" >/dev/null
  done
}
looks() {  # looks COUNT ARCHIVE
  for ((n = 0; n < $1; n++)); do
    rm -f "$work/$2.png"
    "$msd_plot" -o "$work/$2.png" --sds "$work/$2" "${window[@]}" >/dev/null
  done
}

echo
echo "== A ten-minute window of 3 channels at 100 Hz from an SDS archive ($(find "$work/month" \
  -type f | wc -l) day files, $(du -sh "$work/month" | cut -f1)) and from one day's;" \
  "a timed run is 20 cuts or 5 quick looks"
compare "$runs" : 'cuts 20 month' : 'cuts 20 day'
cmp -s "$work/month.msd" "$work/day.msd" ||
  { echo "bench_window: the month's cut and the day's differ" >&2; exit 1; }
echo "   msd_cut --sds: a month's archive $side_a, a day's $side_b" \
  "($(stat -c %s "$work/month.msd") bytes cut)"
figure "window cut, month's archive / day's archive" "$(ratio "$med_a" "$med_b")" "<=" 1.5

compare "$runs" : 'cuts 20 month' : 'whole_cuts 20'
echo "   msd_cut --sds $side_a; libmseed reading the window's 6 day files whole" \
  "($(du -ch "${whole[@]}" | tail -1 | cut -f1)) $side_b"
figure "window cut / libmseed reading its day files whole" "$(ratio "$med_a" "$med_b")" "<=" 0.5

compare "$runs" : 'looks 5 month' : 'looks 5 day'
[ -s "$work/month.png" ] && [ -s "$work/day.png" ] ||
  { echo "bench_window: no picture written" >&2; exit 1; }
echo "   msd_plot --sds: a month's archive $side_a, a day's $side_b"
figure "window quick look, month's archive / day's archive" "$(ratio "$med_a" "$med_b")" "<=" 1.5
