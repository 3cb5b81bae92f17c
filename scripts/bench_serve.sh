#!/usr/bin/env bash
# Benchmarks of msd_serve, run at the end of `make bench` (scripts/bench.sh):
#  - dataselect of a day of three streams (DRUMLIN's day files, 4096-byte
#    records) against Debian's nginx serving the same bytes as one static
#    file, side by side, each timed run 10 requests in a row by curl;
#  - the first byte of a day of one stream;
#  - 32 clients at once for 30 s asking ten-minute windows of one stream at
#    random (bench/serve_load), every answer compared byte for byte with
#    msd_cut's records for its window: requests, failures, p99 latency, and
#    the server's resident memory through the run;
#  - availability extent of an archive of 100,200 day files (bench/
#    sds_many_day_files, indexed by msd_index).
# Everything is made in a temporary folder removed at the end; the servers
# listen on the loopback address only.
#
#   scripts/bench_serve.sh [build-folder]     BENCH_RUNS=n sets the runs per side (5)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
runs="${BENCH_RUNS:-5}"
serve="$build/viewer/msd_serve"
cmake --build "$build" -j2 --target msd_serve msd_cut DRUMLIN ycf_bench_file serve_load \
  sds_many_day_files msd_index >/dev/null
command -v nginx >/dev/null || { echo "bench_serve: nginx is missing (make bootstrap)" >&2; exit 1; }
source scripts/bench_timing.sh

work="$(mktemp -d "${TMPDIR:-/tmp}/serve-bench.XXXXXX")"
# nginx's workers run as another user where the script runs as root.
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# start_serve ARCHIVE: msd_serve on a free port; sets port and pid.
start_serve() {
  "$serve" --sds "$1" --listen 127.0.0.1:0 2>"$work/serve.log" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do
    port=$(sed -n 's/.* on port \([0-9]*\) .*/\1/p' "$work/serve.log")
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  echo "bench_serve: msd_serve did not start: $(cat "$work/serve.log")" >&2
  exit 1
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

echo
echo "== msd_serve: dataselect against nginx, load, and availability from the index"
echo "   machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores;" \
  "$(nginx -v 2>&1 | sed 's/.*: //'), curl $(curl --version | head -1 | cut -d' ' -f2)"

# A day and a bit of a three-component digitiser, converted into an archive.
"$build/bench/ycf_bench_file" "$work/day.YCF" 29 mixed 3 >/dev/null
"$build/converter/program/DRUMLIN" "$work/day.YCF" "/sds:$work/sds" /streams /net:XX >/dev/null
rm "$work/day.YCF"
# The full day: the largest day file's day.
full=$(find "$work/sds" -type f -printf '%s %p\n' | sort -n | tail -1 | cut -d' ' -f2)
year=${full##*.D.}; doy=${year#*.}; year=${year%%.*}
day=$(date -u -d "$year-01-01 +$((10#$doy - 1)) days" +%Y-%m-%d)
next=$(date -u -d "$day +1 day" +%Y-%m-%d)
mkdir "$work/static"
"$build/viewer/msd_cut" -o "$work/static/day3.mseed" --sds "$work/sds" --select 'XX.*.*.*' \
  --start "$day" --end "$next" >/dev/null
start_serve "$work/sds"
serve_pid=$pid serve_port=$port
target="http://127.0.0.1:$serve_port/fdsnws/dataselect/1/query?net=XX&sta=*&cha=*&start=$day&end=$next"
curl -s -o "$work/answer.mseed" "$target"
cmp -s "$work/answer.mseed" "$work/static/day3.mseed" ||
  { echo "bench_serve: the answer differs from msd_cut's records" >&2; exit 1; }

nginx_port=$((20000 + $$ % 20000))
mkdir "$work/nginx"
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/nginx; proxy_temp_path $work/nginx; fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
  server { listen 127.0.0.1:$nginx_port; root $work/static; }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
pids+=($!)
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$nginx_port/day3.mseed" && break; sleep 0.05; done
cmp -s <(curl -s "http://127.0.0.1:$nginx_port/day3.mseed") "$work/static/day3.mseed" ||
  { echo "bench_serve: nginx does not serve the same bytes" >&2; exit 1; }

requests() {  # requests URL: ten in a row
  for ((n = 0; n < 10; n++)); do curl -s -o /dev/null "$1"; done
}
compare "$runs" : "requests '$target'" : "requests 'http://127.0.0.1:$nginx_port/day3.mseed'"
bytes=$(stat -c %s "$work/static/day3.mseed")
echo "   a day of 3 streams ($bytes bytes), 10 requests: msd_serve $side_a, nginx $side_b" \
  "($(awk -v b="$bytes" -v t="$med_a" 'BEGIN { printf "%.0f", 10 * b / t / 1e6 }') MB/s against" \
  "$(awk -v b="$bytes" -v t="$med_b" 'BEGIN { printf "%.0f", 10 * b / t / 1e6 }') MB/s)"
figure "dataselect, a day of 3 streams (nginx time / msd_serve)" "$(ratio "$med_b" "$med_a")" ">=" 0.8

one="http://127.0.0.1:$serve_port/fdsnws/dataselect/1/query?net=XX&sta=*&cha=HHZ&start=$day&end=$next"
firsts=()
for ((n = 0; n < 11; n++)); do
  firsts+=("$(curl -s -o /dev/null -w '%{time_starttransfer}' "$one" | awk '{ printf "%d", $1 * 1e6 }')")
done
first_ms=$(median "${firsts[@]}" | awk '{ printf "%.1f", $1 / 1000 }')
echo "   first byte of a day of one stream: $first_ms ms (median of 11)"
figure "first byte of a day of one stream (ms)" "$first_ms" "<=" 50

# 64 ten-minute windows of one stream each, at random in the day, with the
# records msd_cut takes for each.
mkdir "$work/windows"
: >"$work/windows.txt"
for ((w = 0; w < 64; w++)); do
  channels=(HHZ HHN HHE)
  c=${channels[$((w % 3))]}
  minute=$(( (w * 137) % 1430 ))
  from=$(date -u -d "$day +$minute minutes" +%Y-%m-%dT%H:%M:%S)
  to=$(date -u -d "$day +$((minute + 10)) minutes" +%Y-%m-%dT%H:%M:%S)
  "$build/viewer/msd_cut" -o "$work/windows/$w.mseed" --sds "$work/sds" --select "XX.*..$c" \
    --start "$from" --end "$to" >/dev/null
  echo "/fdsnws/dataselect/1/query?net=XX&sta=*&loc=--&cha=$c&start=$from&end=$to $work/windows/$w.mseed" \
    >>"$work/windows.txt"
done
rss_before=$(rss_kb "$serve_pid")
"$build/bench/serve_load" "$serve_port" 32 30 "$work/windows.txt" >"$work/load.txt" &
load=$!
rss=()
# Sampled every 5 s while the clients ask.
for ((s = 0; s < 5; s++)); do sleep 5; rss+=("$(rss_kb "$serve_pid")"); done
wait "$load"
read -r done_requests failures p50 p99 <"$work/load.txt"
echo "   32 clients for 30 s, ten-minute windows: $done_requests requests, $failures failed or" \
  "differed, latency median $p50 ms, p99 $p99 ms"
echo "   resident memory of msd_serve (kB): before $rss_before, at 5, 10, 15, 20 and 25 s ${rss[*]}"
figure "32 clients, answers failed or not exact" "$failures" "<=" 0
figure "32 clients, p99 latency of a 10-minute window (ms)" "$p99" "<=" 50
figure "32 clients, memory at 25 s / at 5 s" "$(ratio "${rss[4]}" "${rss[0]}")" "<=" 1.1
kill "$serve_pid"; wait "$serve_pid" 2>/dev/null || true

# Availability of 100,200 day files from the index.
"$build/bench/sds_many_day_files" "$work/many" 2024 100 334
"$build/index/msd_index" -q "$work/many" >/dev/null
start_serve "$work/many"
extent="http://127.0.0.1:$port/fdsnws/availability/1/extent"
lines=$(curl -s "$extent" | wc -l)
[ "$lines" = 301 ] || { echo "bench_serve: extent gave $lines lines, not 301" >&2; exit 1; }
took=()
for ((n = 0; n < 21; n++)); do
  took+=("$(curl -s -o /dev/null -w '%{time_total}' "$extent" | awk '{ printf "%d", $1 * 1e6 }')")
done
extent_ms=$(median "${took[@]}" | awk '{ printf "%.1f", $1 / 1000 }')
echo "   availability extent of $(find "$work/many" -type f -name 'XX.*' | wc -l) day files (300 streams):" \
  "$extent_ms ms (median of 21)"
figure "availability extent, 100,200 day files (ms)" "$extent_ms" "<=" 50

echo
echo "== msd_serve goals"
printf '%s\n' "${summary[@]}"
