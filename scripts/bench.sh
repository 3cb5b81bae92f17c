#!/usr/bin/env bash
# DRUMLIN benchmarks, run by `make bench` after the build. Every figure is a
# ratio of medians of runs made side by side in this run, the two sides
# taking turns at going first; every timed run of either side writes a new
# output file (the output and its folder's contents are removed before it,
# and `sync` runs between timed runs, outside the timed part, so that no run
# pays for the writeback of another). Inputs are made by our own YCF writer
# in a temporary folder that is removed at the end; the realistic ones from
# the real recordings of ../shared/realdata (read where they lie; REALDATA=
# names another folder).
#
#   scripts/bench.sh [build-folder]      BENCH_RUNS=n sets the runs per side (5)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
runs="${BENCH_RUNS:-5}"
bench="$build/bench"
drumlin="$build/converter/program/DRUMLIN"
msd_list="$build/viewer/msd_list"
peer="$bench/ycf_mseed_peer"
cmake --build "$build" -j2 --target DRUMLIN msd_list record_pack_bench ycf_bench_file \
  ycf_mseed_peer peak_memory_run ycf_from_mseed day_file_rewrite >/dev/null
command -v parallel >/dev/null || { echo "bench: GNU parallel is missing (make bootstrap)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/drumlin-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
mem_gb=$(awk '/^MemTotal:/ { printf "%.0f", $2 / 1048576 }' /proc/meminfo)
fs=$(findmnt -no FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work")
# A file system mounted with online discard trims the blocks of every file
# removed, and the next sync waits for it: a merge into the archive frees a
# whole day file, so the figures of runs that merge depend on it.
case ",$(findmnt -no OPTIONS -T "$work" 2>/dev/null)," in
  *,discard,*) fs="$fs (mounted with online discard)" ;;
esac
os=$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME" || uname -s)
echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, ${mem_gb} GB, $os, $fs at $work," \
  "$(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Load average before the runs: $(cut -d" " -f1-3 /proc/loadavg)"
echo "Runs per side: $runs; times in seconds, median (fastest-slowest)"

# ---- timing -----------------------------------------------------------------

# timed, compare, figure, ratio, fresh, files: see scripts/bench_timing.sh.
source scripts/bench_timing.sh

# ---- inputs -----------------------------------------------------------------

for kind in quiet mixed noisy; do "$bench/ycf_bench_file" "$work/$kind.YCF" 256 "$kind"; done
"$bench/ycf_bench_file" "$work/mixed3.YCF" 256 mixed 3
"$bench/ycf_bench_file" "$work/small.YCF" 1 mixed
# 48 hourly files of a three-component digitiser (1200 blocks an hour).
"$bench/ycf_bench_file" "$work/hours.YCF" 57 mixed 3
mkdir "$work/hours"
(cd "$work/hours" && split -b $((1200 * 1024)) -d -a 2 --additional-suffix=.YCF ../hours.YCF h)
rm "$work/hours.YCF"
# 2000 files of 64 KB: 125 MB of mixed data cut at every 64th block.
"$bench/ycf_bench_file" "$work/folder.YCF" 125 mixed
mkdir "$work/many"
(cd "$work/many" && split -b 65536 -d -a 4 --additional-suffix=.YCF ../folder.YCF part)
rm "$work/folder.YCF"
sync

# ---- whole-file conversion against cp -------------------------------------------

echo
echo "== Conversion of 256 MB against cp of the same file (DRUMLIN time / cp time)"
declare -A goal=([quiet]=1.5 [mixed]=2.0 [noisy]=3.0)
for kind in quiet mixed noisy; do
  compare "$runs" 'fresh "$work/out"' '"$drumlin" "$work/$kind.YCF" "/o:$work/out"' \
    'rm -f "$work/copy.YCF"' 'cp "$work/$kind.YCF" "$work/copy.YCF"'
  files "$work/out" 1
  echo "   $kind: DRUMLIN $side_a, cp $side_b"
  figure "$kind (DRUMLIN / cp)" "$(ratio "$med_a" "$med_b")" "<=" "${goal[$kind]}"
done
rm -rf "$work/out" "$work/copy.YCF"

echo
echo "== 2000 files of 64 KB: one DRUMLIN run on the folder against cp -r of it"
compare "$runs" 'rm -rf "$work/many.msd"' '"$drumlin" "$work/many/*.YCF" "/o:$work/many.msd"' \
  'rm -rf "$work/many.copy"' 'cp -r "$work/many" "$work/many.copy"'
files "$work/many.msd" 2000
echo "   DRUMLIN $side_a, cp -r $side_b"
figure "2000 files of 64 KB (DRUMLIN / cp -r)" "$(ratio "$med_a" "$med_b")" "<=" 1.3
rm -rf "$work/many.msd" "$work/many.copy"

echo
echo "== /streams on 3 interleaved streams against the default mode on 1 stream, 256 MB mixed"
compare "$runs" 'fresh "$work/out3"' '"$drumlin" "$work/mixed3.YCF" "/o:$work/out3" /streams' \
  'fresh "$work/out1"' '"$drumlin" "$work/mixed.YCF" "/o:$work/out1"'
files "$work/out3" 1
echo "   /streams $side_a, default mode $side_b"
figure "/streams, 3 streams (/streams / default, 1 stream)" "$(ratio "$med_a" "$med_b")" "<=" 1.1
rm -rf "$work/out3" "$work/out1"

# ---- archive ingestion --------------------------------------------------------------

# bytes FOLDER: the bytes of every file below it.
bytes() { find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }
# same_bytes ARCHIVE OUTPUTS: the archive's day files hold as many bytes as
# the plain outputs, none hidden beside them.
same_bytes() {
  [ "$(bytes "$1")" -eq "$(bytes "$2")" ] && [ -z "$(find "$1" -name '.*' -type f)" ] ||
    { echo "bench: $1 holds $(bytes "$1") bytes, the plain outputs $(bytes "$2")" >&2; exit 1; }
}
# each FOLDER DESTINATION-SWITCH [NAMES-FILE]: one run per file of the
# folder, in the order of NAMES-FILE (the folder's sorted names without it).
each() {
  local names=() f
  if [ -n "${3:-}" ]; then mapfile -t names <"$3"; else names=("$1"/*.YCF); names=("${names[@]##*/}"); fi
  for f in "${names[@]}"; do "$drumlin" "$1/$f" "$2" /streams /net:XX || return 1; done
}

echo
echo "== Archive ingestion (/sds:) against the plain conversion of the same inputs, run the same way"
# A month of hourly files of a three-component digitiser (1200 blocks an
# hour, mixed), with folders of its first day and first week: hard links to
# the same files, listed in the file system's own order.
"$bench/ycf_bench_file" "$work/month.YCF" 844 mixed 3
mkdir "$work/month" "$work/week" "$work/day"
(cd "$work/month" && split -b $((1200 * 1024)) -d -a 3 --additional-suffix=.YCF ../month.YCF h)
rm "$work/month.YCF"
for f in "$work"/month/h*.YCF; do
  n=${f##*/h}; n=$((10#${n%.YCF}))
  ((n < 168)) && ln "$f" "$work/week/"
  ((n < 24)) && ln "$f" "$work/day/"
done
sync
echo "   inputs: $(ls "$work/week" | wc -l) hourly files of a week ($(du -sm "$work/week" | cut -f1) MB)," \
  "the first in the folder's own order: $(ls -f "$work/week" | grep -m3 YCF | tr '\n' ' ')"

compare "$runs" 'rm -rf "$work/arch"' '"$drumlin" "$work/week/*.YCF" "/sds:$work/arch" /streams /net:XX' \
  'fresh "$work/out"' '"$drumlin" "$work/week/*.YCF" "/o:$work/out" /streams /net:XX'
same_bytes "$work/arch" "$work/out"
echo "   a week in one run, the folder's own order ($(find "$work/arch" -type f | wc -l) day files):" \
  "/sds: $side_a, /o: $side_b"
figure "a week, one run, folder's order (/sds: / plain)" "$(ratio "$med_a" "$med_b")" "<=" 1.3
compare "$runs" 'rm -rf "$work/arch"' '"$drumlin" "$work"/week/*.YCF "/sds:$work/arch" /streams /net:XX' \
  'fresh "$work/out"' '"$drumlin" "$work"/week/*.YCF "/o:$work/out" /streams /net:XX'
same_bytes "$work/arch" "$work/out"
echo "   a week in one run, in time order (the shell's sorted names): /sds: $side_a, /o: $side_b"
figure "a week, one run, time order (/sds: / plain)" "$(ratio "$med_a" "$med_b")" "<=" 1.3
# Bytes written: what the run dirtied in the page cache less what it
# removed before it reached the disk (the kernel's count for the process).
rm -rf "$work/arch"; sync
read -r _ arch_written < <("$bench/peak_memory_run" --written "$drumlin" "$work/week/*.YCF" \
  "/sds:$work/arch" /streams /net:XX | tail -1)
fresh "$work/out"; sync
read -r _ out_written < <("$bench/peak_memory_run" --written "$drumlin" "$work/week/*.YCF" \
  "/o:$work/out" /streams /net:XX | tail -1)
echo "   bytes written: /sds: $arch_written, /o: $out_written, the archive $(bytes "$work/arch")"
figure "a week, bytes written / the archive's size" "$(ratio "$arch_written" "$(bytes "$work/arch")")" "<=" 1.2

# The cost against the length of the run: a day, a week and a month in one
# run each (the folder's own order, a fresh archive), time per hour of
# recording and peak memory.
declare -A took kb
for span in day week month; do
  t=()
  for ((i = 0; i < 3; i++)); do
    timed 'rm -rf "$work/arch"' '"$drumlin" "$work/$span/*.YCF" "/sds:$work/arch" /streams /net:XX'
    t+=("$took_us")
  done
  took[$span]=$(median "${t[@]}")
  # Peak memory moves by a few pages from run to run: the median of three.
  m=()
  for ((i = 0; i < 3; i++)); do
    rm -rf "$work/arch"
    m+=("$("$bench/peak_memory_run" "$drumlin" "$work/$span/*.YCF" "/sds:$work/arch" /streams /net:XX | tail -1)")
  done
  kb[$span]=$(median "${m[@]}")
  hours=$(ls "$work/$span" | wc -l)
  echo "   $span: $hours hourly files in one run, $(awk -v t="${took[$span]}" 'BEGIN { printf "%.3f", t / 1e6 }') s" \
    "($(awk -v t="${took[$span]}" -v h="$hours" 'BEGIN { printf "%.2f", t / h / 1000 }') ms an hour)," \
    "peak memory ${kb[$span]} kB, $(find "$work/arch" -type f | wc -l) day files"
done
rm -rf "$work/arch"
echo "   time per hour, month against day: $(awk -v m="${took[month]}" -v d="${took[day]}" \
  'BEGIN { printf "%.2f", (m / 721) / (d / 24) }')"
figure "archive peak memory (a month's run / a day's)" "$(ratio "${kb[month]}" "${kb[day]}")" in 0.90-1.10

# One run per file, as jobs that come late, in parallel or again do, in a
# random order (fixed): every run merges into days it does not end. The
# floor beside it: the plain run, and each of the file's day files copied
# whole, synced and renamed into place, as one merge must at least do.
shuf --random-source=<(yes) -e $(cd "$work/hours" && ls h*.YCF) >"$work/random.txt"
compare "$runs" 'rm -rf "$work/arch"' 'each "$work/hours" "/sds:$work/arch" "$work/random.txt"' \
  'fresh "$work/out"' 'each "$work/hours" "/o:$work/out" "$work/random.txt"'
same_bytes "$work/arch" "$work/out"
echo "   one run per hourly file in random order, 48 files: /sds: $side_a, /o: $side_b"
figure "one run per file, random order (/sds: / plain)" "$(ratio "$med_a" "$med_b")" "<=" 6
random_sds=$med_a
# Each file's records for each of its day files, from an archive of its
# own, with the day file of the floor's archive each goes to.
floor_each() {
  local f pairs
  while read -r f; do
    "$drumlin" "$work/hours/$f" "/o:$work/out" /streams /net:XX >/dev/null || return 1
    mapfile -t pairs <"$work/alone/$f.pairs"
    "$bench/day_file_rewrite" "${pairs[@]}" || return 1
  done <"$work/random.txt"
}
while read -r f; do
  "$drumlin" "$work/hours/$f" "/sds:$work/alone/$f" /streams /net:XX >/dev/null
  (cd "$work/alone/$f" && find . -type f -printf "$work/floor/%P\n$work/alone/$f/%P\n") \
    >"$work/alone/$f.pairs"
done <"$work/random.txt"
compare "$runs" 'rm -rf "$work/floor"; fresh "$work/out"' 'floor_each' \
  'fresh "$work/out"' 'each "$work/hours" "/o:$work/out" "$work/random.txt"'
echo "   the floor: the plain runs, and each run's day files copied whole with its records after" \
  "them, synced and renamed into place: $side_a"
echo "   floor / plain: $(ratio "$med_a" "$med_b"); /sds: / floor: $(ratio "$random_sds" "$med_a")"
rm -rf "$work/alone" "$work/floor"

compare "$runs" 'rm -rf "$work/arch"' 'each "$work/hours" "/sds:$work/arch"' \
  'fresh "$work/out"' 'each "$work/hours" "/o:$work/out"'
same_bytes "$work/arch" "$work/out"
echo "   one run per hourly file in time order, 48 files, as a cron job runs them" \
  "($(find "$work/arch" -type f | wc -l) day files): /sds: $side_a, /o: $side_b"
figure "one run per file, time order (/sds: / plain)" "$(ratio "$med_a" "$med_b")" "<=" 1.5
compare "$runs" ':' 'each "$work/hours" "/sds:$work/arch"' \
  'fresh "$work/out"' 'each "$work/hours" "/o:$work/out"'
same_bytes "$work/arch" "$work/out"
echo "   the same again over the archive that holds it all: /sds: $side_a, /o: $side_b"
figure "one run per file, again (/sds: / plain)" "$(ratio "$med_a" "$med_b")" "<=" 1.2

compare "$runs" 'rm -rf "$work/arch"' '"$drumlin" "$work/mixed.YCF" "/sds:$work/arch" /net:XX' \
  'fresh "$work/out"' '"$drumlin" "$work/mixed.YCF" "/o:$work/out" /net:XX'
same_bytes "$work/arch" "$work/out"
echo "   one run, 256 MB of one stream ($(find "$work/arch" -type f | wc -l) day files):" \
  "/sds: $side_a, /o: $side_b"
figure "one run, one long stream (/sds: / plain)" "$(ratio "$med_a" "$med_b")" "<=" 1.3
# The archive is made by the warming run and holds everything from then on.
rm -rf "$work/arch"
compare "$runs" ':' '"$drumlin" "$work/mixed.YCF" "/sds:$work/arch" /net:XX' \
  'fresh "$work/out"' '"$drumlin" "$work/mixed.YCF" "/o:$work/out" /net:XX'
same_bytes "$work/arch" "$work/out"
echo "   again over an archive that holds everything: /sds: $side_a, /o: $side_b"
figure "second run over a full archive (/sds: / plain)" "$(ratio "$med_a" "$med_b")" "<=" 1.2
rm -rf "$work/arch"

# 900 streams: the same hours of 300 three-component digitisers in one file,
# one digitiser after the other, each with its components' blocks
# interleaved; a day file each.
"$bench/ycf_bench_file" "$work/wide.YCF" 256 mixed 3 300
compare "$runs" 'rm -rf "$work/arch"' '"$drumlin" "$work/wide.YCF" "/sds:$work/arch" /streams /net:XX' \
  'fresh "$work/out"' '"$drumlin" "$work/wide.YCF" "/o:$work/out" /streams /net:XX'
same_bytes "$work/arch" "$work/out"
echo "   900 interleaved streams, 256 MB ($(find "$work/arch" -type f | wc -l) day files):" \
  "/sds: $side_a, /o: $side_b"
figure "900 streams (/sds: / plain)" "$(ratio "$med_a" "$med_b")" "<=" 1.5
compare "$runs" ':' '"$drumlin" "$work/wide.YCF" "/sds:$work/arch" /streams /net:XX' \
  'fresh "$work/out"' '"$drumlin" "$work/wide.YCF" "/o:$work/out" /streams /net:XX'
same_bytes "$work/arch" "$work/out"
echo "   again over the archive that holds them: /sds: $side_a, /o: $side_b"
figure "900 streams, again (/sds: / plain)" "$(ratio "$med_a" "$med_b")" "<=" 1.3
rm -rf "$work/arch" "$work/out" "$work/wide.YCF" "$work/month" "$work/week" "$work/day"

# ---- end to end against a converter on libmseed -------------------------------

echo
echo "== End to end against the libmseed peer (ycf_mseed_peer: msr_pack, 4096-byte Steim-1)"
for kind in quiet mixed noisy; do
  compare "$runs" 'fresh "$work/peer"' '"$peer" "$work/$kind.YCF" "$work/peer/$kind.msd"' \
    'fresh "$work/out"' '"$drumlin" "$work/$kind.YCF" "/o:$work/out"'
  echo "   $kind: peer $side_a, DRUMLIN $side_b"
  figure "$kind (peer time / DRUMLIN time)" "$(ratio "$med_a" "$med_b")" ">=" 10
  if [ "$kind" = mixed ]; then
    # The peer's records must parse, and hold every sample DRUMLIN's hold.
    peer_total=$("$msd_list" "$work/peer/mixed.msd" | tail -1)
    ours_total=$("$msd_list" "$work/out/mixed.msd" | tail -1)
    if [ "${peer_total#* records, }" = "${ours_total#* records, }" ]; then
      echo "   check: both outputs parse with libmseed; peer$peer_total, DRUMLIN$ours_total"
    else
      echo "   CHECK FAILED: peer$peer_total, DRUMLIN$ours_total" >&2
      exit 1
    fi
  fi
done
rm -rf "$work/peer" "$work/out"

echo
echo "== Record packing, 20 million samples: our record path against msr_pack (medians of 5)"
"$bench/record_pack_bench" | sed 's/^/   /'

# ---- Steim-2 ("/steim2") ----------------------------------------------------------

# Realistic inputs: every real recording of the shared data that YCF can
# hold, written as YCF by bench/ycf_from_mseed (each block in the narrowest
# width of difference that holds it): once for the sizes, and over and over
# (each copy after the one before) to about 4 MB for the times.
realdata="${REALDATA:-$(cd .. && pwd)/shared/realdata}"
real=() refused=()
if [ -d "$realdata" ]; then
  mkdir "$work/real1" "$work/real"
  for f in "$realdata"/*; do
    name=$(basename "$f")
    if ! "$bench/ycf_from_mseed" "$f" "$work/real1/$name.YCF" >/dev/null 2>"$work/refused"; then
      refused+=("$name")
      continue
    fi
    size=$(stat -c %s "$work/real1/$name.YCF")
    "$bench/ycf_from_mseed" "$f" "$work/real/$name.YCF" $(((4194304 + size - 1) / size)) >/dev/null
    real+=("$name")
  done
fi

echo
if [ ${#real[@]} -eq 0 ]; then
  echo "== /steim2 on real recordings: none at $realdata, left out"
else
  echo "== /steim2 on real recordings as YCF: bytes per sample, DRUMLIN and the libmseed peer"
  echo "   (left out, as YCF cannot hold them: ${refused[*]:-none})"
  printf '   %-38s %8s %8s %8s %8s %8s %8s\n' recording samples Steim-1 /steim2 "peer S1" \
    "peer S2" saved
  bytes_of() { stat -c %s "$1"; }
  t_samples=0 t_s1=0 t_s2=0 t_p1=0 t_p2=0
  for name in "${real[@]}"; do
    in="$work/real1/$name.YCF"
    fresh "$work/s1" && "$drumlin" "$in" "/o:$work/s1" >/dev/null
    fresh "$work/s2" && "$drumlin" "$in" "/o:$work/s2" /steim2 >/dev/null
    "$peer" "$in" "$work/p1.msd" >/dev/null && "$peer" "$in" "$work/p2.msd" steim2 >/dev/null
    samples=$("$msd_list" "$work/s2/$name.msd" | tail -1 | awk '{ print $3 }')
    s1=$(bytes_of "$work/s1/$name.msd") s2=$(bytes_of "$work/s2/$name.msd")
    p1=$(bytes_of "$work/p1.msd") p2=$(bytes_of "$work/p2.msd")
    awk -v n="$name" -v k="$samples" -v a="$s1" -v b="$s2" -v c="$p1" -v d="$p2" 'BEGIN {
      printf "   %-38s %8d %8.3f %8.3f %8.3f %8.3f %7.1f%%\n", n, k, a / k, b / k, c / k, d / k,
        100 * (1 - b / a) }'
    t_samples=$((t_samples + samples)) t_s1=$((t_s1 + s1)) t_s2=$((t_s2 + s2))
    t_p1=$((t_p1 + p1)) t_p2=$((t_p2 + p2))
  done
  awk -v k="$t_samples" -v a="$t_s1" -v b="$t_s2" -v c="$t_p1" -v d="$t_p2" 'BEGIN {
    printf "   %-38s %8d %8.3f %8.3f %8.3f %8.3f %7.1f%%\n", "all of them", k, a / k, b / k,
      c / k, d / k, 100 * (1 - b / a) }'
  figure "real recordings, /steim2 bytes / libmseed Steim-2 bytes" "$(ratio "$t_s2" "$t_p2")" \
    "<=" 1.00
  rm -rf "$work/s1" "$work/s2" "$work/p1.msd" "$work/p2.msd"
fi

echo
echo "== /steim2 against Steim-1 on the same inputs, both writing fresh files (/steim2 time / Steim-1 time)"
steim2_inputs=(quiet mixed noisy)
[ ${#real[@]} -gt 0 ] && steim2_inputs+=(real)
for kind in "${steim2_inputs[@]}"; do
  if [ "$kind" = real ]; then src="$work/real/*.YCF"; what="real recordings, $(du -sm "$work/real" | cut -f1) MB"
  else src="$work/$kind.YCF"; what="$kind, 256 MB"; fi
  compare "$runs" 'fresh "$work/out2"' '"$drumlin" "$src" "/o:$work/out2" /steim2' \
    'fresh "$work/out"' '"$drumlin" "$src" "/o:$work/out"'
  echo "   $what: /steim2 $side_a, Steim-1 $side_b"
  figure "$kind (/steim2 / Steim-1)" "$(ratio "$med_a" "$med_b")" "<=" 1.3
done
rm -rf "$work/out2" "$work/out"

echo
echo "== Record packing in Steim-2: our record path against msr_pack (medians of 5)"
"$bench/record_pack_bench" steim2 "$work"/real/*.YCF >"$work/pack2.txt"
sed 's/^/   /' "$work/pack2.txt"
while read -r line; do
  kind=$(echo "$line" | awk '{ print $4 }')
  times=$(echo "$line" | sed 's/.*ours \([0-9.]*\) times as fast.*/\1/')
  figure "Steim-2 record packing, $kind (ours times as fast as msr_pack)" "$times" ">=" 5
done <"$work/pack2.txt"

# ---- memory -----------------------------------------------------------------------

echo
echo "== Peak resident memory of DRUMLIN, 1 MB and 256 MB mixed input"
fresh "$work/out"
small_kb=$("$bench/peak_memory_run" "$drumlin" "$work/small.YCF" "/o:$work/out" | tail -1)
fresh "$work/out"
big_kb=$("$bench/peak_memory_run" "$drumlin" "$work/mixed.YCF" "/o:$work/out" | tail -1)
rm -rf "$work/out"
echo "   1 MB: $small_kb kB, 256 MB: $big_kb kB"
figure "peak memory (256 MB input / 1 MB input)" "$(ratio "$big_kb" "$small_kb")" in 0.90-1.10

# ---- scaling out ------------------------------------------------------------------

echo
echo "== parallel -j2 on the 2000-file folder against one DRUMLIN process (no goal)"
# One job per file, each name's wildcard characters escaped for DRUMLIN.
per_file='find "$work/many" -maxdepth 1 -name "*.YCF" -printf "%f\n" | sed "s/[][*?\\\\]/\\\\&/g" |
  parallel -j2 "$drumlin" "$work/many/{}" "/o:$work/par.msd"'
# Ten jobs, one pattern each: the names ending in 0, in 1, ...
per_digit='parallel -q -j2 "$drumlin" "$work/many/*{}.YCF" "/o:$work/par.msd" ::: 0 1 2 3 4 5 6 7 8 9'
one='"$drumlin" "$work/many/*.YCF" "/o:$work/one.msd"'
# (Three runs and no warming run: this side takes over ten seconds a run,
# and the folder is in the page cache from the figures above.)
warm=0 compare 3 'rm -rf "$work/par.msd"' "$per_file" 'rm -rf "$work/one.msd"' "$one"
files "$work/par.msd" 2000
echo "   one job per file (2000 jobs, medians of 3): parallel -j2 $side_a, one DRUMLIN $side_b," \
  "speed-up $(ratio "$med_b" "$med_a")"
compare "$runs" 'rm -rf "$work/par.msd"' "$per_digit" 'rm -rf "$work/one.msd"' "$one"
files "$work/par.msd" 2000
echo "   one job per last digit of the name (10 jobs): parallel -j2 $side_a, one DRUMLIN $side_b," \
  "speed-up $(ratio "$med_b" "$med_a")"
# The one-machine form of docs/parallel.md on names with every wildcard character and a
# blank: each file converted once, to its own output (untimed).
mkdir "$work/names"
for name in 'a[1]' 'b*' 'c?' 'd\e' 'f g' 'back' 'a1'; do cp "$work/small.YCF" "$work/names/$name.YCF"; done
(cd "$work" && find names -maxdepth 1 -name '*.YCF' -printf '%f\n' | sed 's/[][*?\\]/\\&/g' |
  parallel -j2 --halt soon,fail=1 "$drumlin" names/{} /o:names.msd) >"$work/names.txt"
[ "$(grep -c '^Converting ' "$work/names.txt")" -eq 7 ] && files "$work/names.msd" 7 ||
  { echo "bench: the escaped names were not each converted once" >&2; exit 1; }
for name in 'a[1]' 'b*' 'c?' 'd\e' 'f g' 'back' 'a1'; do
  [ -s "$work/names.msd/$name.msd" ] || { echo "bench: no output for $name.YCF" >&2; exit 1; }
done
echo "   check: one job per file converts names with [ ] * ? \\ and a blank, each once"
# What parallel itself costs: the same ten jobs doing nothing.
idle=()
for ((i = 0; i < runs; i++)); do
  timed : 'parallel -j2 true ::: 0 1 2 3 4 5 6 7 8 9'; idle+=("$took_us")
done
echo "   parallel -j2 itself, ten jobs of true: $(median "${idle[@]}" | awk '{ printf "%.3f", $1 / 1e6 }')"

echo
echo "== Goals (load average after the runs: $(cut -d" " -f1-3 /proc/loadavg))"
printf '%s\n' "${summary[@]}"

bash scripts/bench_plot.sh "$build"
bash scripts/bench_window.sh "$build"
bash scripts/bench_index.sh "$build"
bash scripts/bench_serve.sh "$build"
bash scripts/bench_live.sh "$build"
