#!/usr/bin/env bash
# scripts/bootstrap.sh on a machine where another apt holds the package
# lock for a while: stand-ins for dpkg-query (every package missing) and
# apt-get (refusing with apt's own lock message for its first two calls,
# as it does while unattended upgrades run) come first on the PATH. The
# bootstrap must say once that it waits, then install; and give up with
# apt's message when the lock stays held.
#
#   bootstrap_lock_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
fail() {
  echo "FAIL: $*"
  exit 1
}
rm -rf "${work:?}"
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'STANDIN'
#!/bin/sh
echo "unknown ok not-installed"
STANDIN
cat >"$work/bin/apt-get" <<'STANDIN'
#!/bin/sh
# Refuses while the count of calls is below $HELD_CALLS, then succeeds.
calls=$(cat "$COUNT" 2>/dev/null || echo 0)
echo $((calls + 1)) >"$COUNT"
echo "$*" >>"$COUNT.args"
if [ "$calls" -lt "$HELD_CALLS" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
STANDIN
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"
export PATH="$work/bin:$PATH" COUNT="$work/count" BOOTSTRAP_LOCK_POLL=0

# Held for two calls: waited for, told once, then everything installed.
HELD_CALLS=2 bash "$src/scripts/bootstrap.sh" >"$work/out.txt" 2>"$work/err.txt" ||
  fail "bootstrap failed while the lock was held briefly: $(cat "$work/out.txt" "$work/err.txt")"
[ "$(grep -c 'waiting for it' "$work/out.txt")" = 1 ] ||
  fail "the wait is not told once: $(cat "$work/out.txt")"
grep -q '/var/lib/dpkg/lock-frontend' "$work/out.txt" || fail "the lock is not named: $(cat "$work/out.txt")"
[ ! -s "$work/err.txt" ] || fail "apt's refusals reached the user: $(cat "$work/err.txt")"
[ "$(cat "$work/count")" = 4 ] || fail "apt-get ran $(cat "$work/count") times, expected 4"
tail -1 "$work/count.args" | grep -q '^install .*libmseed-dev' || fail "nothing installed"

# Held for good: given up after the limit, with apt's message.
rm -f "$work/count" "$work/count.args"
if HELD_CALLS=1000 BOOTSTRAP_LOCK_WAIT=0 bash "$src/scripts/bootstrap.sh" >"$work/out.txt" \
  2>"$work/err.txt"; then
  fail "bootstrap succeeded although the lock stayed held"
fi
grep -q 'Could not get lock' "$work/err.txt" || fail "apt's reason is not shown: $(cat "$work/err.txt")"
grep -q 'still held' "$work/err.txt" || fail "giving up is not told: $(cat "$work/err.txt")"
echo "bootstrap waits for the package lock: passed"
