#!/usr/bin/env bash
# Benchmarks of the archive's time series index, run at the end of `make
# bench` (scripts/bench.sh):
#  - what keeping the index adds to DRUMLIN's runs into an archive (the
#    same runs with /index:none beside them): a week of hourly files in one
#    run in time order, and one run per file in random order;
#  - msd_index of an archive written by others (a month of three channels in
#    512-byte Steim-2 records packed by libmseed) against libmseed reading
#    every record header of it alone (bench/mseed_headers_only), and again
#    with nothing changed;
#  - the availability of an archive of 100,200 small day files from its
#    index against the same without it, and what an availability service
#    asks of that index (bench/index_extent_query);
#  - the index's size against the archive's.
# Everything is made in a temporary folder removed at the end.
#
#   scripts/bench_index.sh [build-folder]     BENCH_RUNS=n sets the runs per side (5)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
runs="${BENCH_RUNS:-5}"
drumlin="$build/converter/program/DRUMLIN"
msd_index="$build/index/msd_index"
msd_plot="$build/viewer/msd_plot"
bench="$build/bench"
cmake --build "$build" -j2 --target DRUMLIN msd_index msd_plot ycf_bench_file sds_bench_archive \
  sds_many_day_files mseed_headers_only index_extent_query >/dev/null
source scripts/bench_timing.sh

work="$(mktemp -d "${TMPDIR:-/tmp}/index-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
bytes() { find "$1" -type f ! -name 'timeseries.sqlite*' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }
index_bytes() { find "$1" -maxdepth 1 -name 'timeseries.sqlite*' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }

echo
echo "== The archive's index (timeseries.sqlite)"
echo "   machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"

# A week of hourly files of a three-component digitiser (1200 blocks an
# hour), and 48 of them for one run per file in a random order (fixed).
"$bench/ycf_bench_file" "$work/week.YCF" 200 mixed 3
mkdir "$work/week"
(cd "$work/week" && split -b $((1200 * 1024)) -d -a 3 --additional-suffix=.YCF ../week.YCF h)
rm "$work/week.YCF"
mkdir "$work/hours"
for f in $(cd "$work/week" && ls h*.YCF | head -48); do ln "$work/week/$f" "$work/hours/"; done
shuf --random-source=<(yes) -e $(cd "$work/hours" && ls h*.YCF) >"$work/random.txt"
each() {  # each ARCHIVE [SWITCH]: one run per file in the random order
  local f
  while read -r f; do "$drumlin" "$work/hours/$f" "/sds:$1" /streams /net:XX ${2:+"$2"} || return 1; done \
    <"$work/random.txt"
}
sync

compare "$runs" 'rm -rf "$work/arch"' '"$drumlin" "$work"/week/*.YCF "/sds:$work/arch" /streams /net:XX' \
  'rm -rf "$work/none"' '"$drumlin" "$work"/week/*.YCF "/sds:$work/none" /streams /net:XX /index:none'
"$msd_index" --check "$work/arch" >/dev/null || { echo "bench: the week's index differs" >&2; exit 1; }
echo "   a week in one run, time order ($(ls "$work/week" | wc -l) files): index $side_a, none $side_b"
figure "a week, one run (index kept / none)" "$(ratio "$med_a" "$med_b")" "<=" 1.1
echo "   index $(index_bytes "$work/arch") bytes for an archive of $(bytes "$work/arch") bytes"
figure "index size / archive size (a week, %)" \
  "$(awk -v i="$(index_bytes "$work/arch")" -v a="$(bytes "$work/arch")" 'BEGIN { printf "%.3f", 100 * i / a }')" \
  "<=" 1
compare "$runs" 'rm -rf "$work/arch"' 'each "$work/arch"' 'rm -rf "$work/none"' 'each "$work/none" /index:none'
"$msd_index" --check "$work/arch" >/dev/null || { echo "bench: the random runs' index differs" >&2; exit 1; }
echo "   one run per hourly file, random order (48 files): index $side_a, none $side_b"
figure "one run per file, random order (index kept / none)" "$(ratio "$med_a" "$med_b")" "<=" 1.1
rm -rf "$work/arch" "$work/none" "$work/week" "$work/hours"

# A month of an archive written by others.
"$bench/sds_bench_archive" "$work/month" 2024 122 31
sync
compare "$runs" 'rm -f "$work"/month/timeseries.sqlite*' '"$msd_index" -q "$work/month"' \
  ':' '"$bench/mseed_headers_only" "$work/month"'
echo "   msd_index of a month of 3 channels ($(find "$work/month" -type f ! -name 'timeseries*' | wc -l)" \
  "day files, $(($(bytes "$work/month") / 1048576)) MB, 512-byte records): $side_a;" \
  "libmseed reading the headers: $side_b"
figure "msd_index speed / libmseed header reading speed" "$(ratio "$med_b" "$med_a")" ">=" 0.5
full=$med_a
compare "$runs" ':' '"$msd_index" -q "$work/month"' ':' '"$bench/mseed_headers_only" "$work/month"'
echo "   again with nothing changed: $side_a"
figure "msd_index again, nothing changed / header reading" "$(ratio "$med_a" "$med_b")" "<=" 0.05
figure "index size / archive size (a month by others, %)" \
  "$(awk -v i="$(index_bytes "$work/month")" -v a="$(bytes "$work/month")" 'BEGIN { printf "%.4f", 100 * i / a }')" \
  "<=" 1
echo "   (msd_index from nothing $full s; MD5 of every byte is most of it)"
rm -rf "$work/month"

# 100,200 small day files: 100 stations of three channels, 334 days, each
# day file covering its day.
"$bench/sds_many_day_files" "$work/many" 2023 100 334 >/dev/null
t0=$EPOCHREALTIME
"$msd_index" -q "$work/many" >/dev/null
t1=$EPOCHREALTIME
echo "   an archive of 100,200 small day files indexed from nothing in" \
  "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }') s;" \
  "its index $(($(index_bytes "$work/many") / 1048576)) MB"
sync
slow_runs=$(( runs < 3 ? runs : 3 ))
compare "$slow_runs" 'rm -f "$work/a.png"' '"$msd_plot" --availability -o "$work/a.png" "$work/many"' \
  'rm -f "$work/b.png"; mv "$work/many/timeseries.sqlite" "$work/aside.sqlite"' \
  '"$msd_plot" --availability -o "$work/b.png" "$work/many"; mv "$work/aside.sqlite" "$work/many/timeseries.sqlite"'
echo "   availability picture of 100,200 day files (300 streams, a PNG of 1600 x $((300 * 44 + 100)) pixels):" \
  "from the index $side_a, from the day files $side_b"
figure "availability picture of 100,200 day files, index (s)" "$med_a" "<=" 1
figure "availability picture, from the index / without it" "$(ratio "$med_a" "$med_b")" "<=" 0.02
# The same without the picture (its lines only), the drawing being the
# same from either source.
compare "$slow_runs" ':' '"$msd_plot" --availability "$work/many"' \
  'mv "$work/many/timeseries.sqlite" "$work/aside.sqlite"' \
  '"$msd_plot" --availability "$work/many"; mv "$work/aside.sqlite" "$work/many/timeseries.sqlite"'
echo "   its lines alone (no -o): from the index $side_a, from the day files $side_b"
figure "availability lines of 100,200 day files, index (s)" "$med_a" "<=" 1
figure "availability lines, from the index / without it" "$(ratio "$med_a" "$med_b")" "<=" 0.02
"$bench/index_extent_query" "$work/many" 21 'XX.S050..HHZ' 2023-03-01 2023-04-01 >"$work/query.txt"
echo "   an availability service's questions of that index: $(cat "$work/query.txt")"
figure "extents of every stream of 100,200 day files (ms)" \
  "$(sed -n 's/^extents \([0-9.]*\) ms.*/\1/p' "$work/query.txt")" "<=" 50

echo
echo "== Goals of the index"
printf '%s\n' "${summary[@]}"
