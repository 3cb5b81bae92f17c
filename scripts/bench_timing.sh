# Timing and figures shared by the benchmark scripts (sourced): every timed
# run is prepared untimed, `sync` runs before it, and the two sides of a
# comparison take turns at going first.

# timed PREP CMD: PREP (untimed), sync, then CMD timed; sets took_us.
timed() {
  eval "$1"
  sync
  local t0=$EPOCHREALTIME
  eval "$2" >/dev/null
  local t1=$EPOCHREALTIME
  took_us=$((${t1/./} - ${t0/./}))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare RUNS PREP_A CMD_A PREP_B CMD_B: one untimed run of each side (the
# page cache warmed; left out with warm=0), then RUNS timed runs of each,
# the sides alternating which goes first. Sets med_a and med_b, the medians
# in seconds, and side_a and side_b, each median with the fastest and the
# slowest run.
compare() {
  local n=$1 i
  local -a ta=() tb=()
  if [ "${warm:-1}" = 1 ]; then
    eval "$2"; eval "$3" >/dev/null
    eval "$4"; eval "$5" >/dev/null
  fi
  for ((i = 0; i < n; i++)); do
    if ((i % 2 == 0)); then
      timed "$2" "$3"; ta+=("$took_us")
      timed "$4" "$5"; tb+=("$took_us")
    else
      timed "$4" "$5"; tb+=("$took_us")
      timed "$2" "$3"; ta+=("$took_us")
    fi
  done
  med_a=$(median "${ta[@]}" | awk '{ printf "%.3f", $1 / 1e6 }')
  med_b=$(median "${tb[@]}" | awk '{ printf "%.3f", $1 / 1e6 }')
  side_a="$med_a ($(spread "${ta[@]}"))"
  side_b="$med_b ($(spread "${tb[@]}"))"
}
spread() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
  printf "%.3f-%.3f", v[1] / 1e6, v[NR] / 1e6 }'; }

summary=()
# verdict VALUE OP GOAL: PASS when VALUE OP GOAL holds; OP is <=, >= or
# "in" with a GOAL of LOW-HIGH.
verdict() { awk -v v="$1" -v g="$3" -v op="$2" 'BEGIN {
  if (op == "in") { split(g, r, "-"); ok = v >= r[1] && v <= r[2] }
  else ok = (op == "<=") ? v <= g : v >= g
  print ok ? "PASS" : "MISS" }'; }
# figure TEXT VALUE OP GOAL: prints one figure with its goal and verdict.
figure() {
  local v; v=$(verdict "$2" "$3" "$4")
  local line; line=$(printf '%-56s %6.2f   goal %-2s %-9s %s' "$1" "$2" "$3" "$4" "$v")
  echo "$line"
  summary+=("$line")
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
fresh() { rm -rf "$1" && mkdir -p "$1"; }  # an empty output folder
# files FOLDER COUNT: the last timed run left COUNT files there, none empty.
files() {
  local made empty
  made=$(find "$1" -type f | wc -l); empty=$(find "$1" -type f -empty | wc -l)
  [ "$made" -eq "$2" ] && [ "$empty" -eq 0 ] ||
    { echo "bench: $1 holds $made files ($empty empty), expected $2" >&2; exit 1; }
}
