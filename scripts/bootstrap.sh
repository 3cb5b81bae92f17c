#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need,
# but only those that are missing, so that running it again costs nothing.
set -euo pipefail

packages=(
  g++ gfortran make cmake pkg-config binutils
  libgtest-dev libmseed-dev
  libplplot-dev plplot-driver-cairo fonts-dejavu-core libpng-dev zlib1g-dev
  util-linux procps man-db
  clang libclang-rt-14-dev clang-format
  parallel
  libfuse3-dev fuse3
  libsqlite3-dev sqlite3 libssl-dev libpq-dev postgresql postgresql-contrib python3
  libmicrohttpd-dev nginx wrk chromium chromium-driver python3-selenium libxml2-utils curl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

# apt_get ARGS...: apt-get, waiting while another apt or dpkg holds the
# package lock (on a fresh machine unattended upgrades often do, for a
# while after boot), saying so once, instead of failing at once. Gives up
# after BOOTSTRAP_LOCK_WAIT seconds (600), asking every BOOTSTRAP_LOCK_POLL (5).
apt_get() {
  local waited=0 told=0 errors
  local limit=${BOOTSTRAP_LOCK_WAIT:-600} poll=${BOOTSTRAP_LOCK_POLL:-5}
  while true; do
    if errors=$($SUDO apt-get "$@" 2>&1 >/dev/null); then
      return 0
    fi
    if ! grep -q -e 'Could not get lock' -e 'Unable to acquire the dpkg frontend lock' \
      -e 'Unable to lock' <<<"$errors"; then
      printf '%s\n' "$errors" >&2
      return 1
    fi
    if [ "$waited" -ge "$limit" ]; then
      printf '%s\n' "$errors" >&2
      echo "bootstrap: the package lock is still held after ${limit} s; try again later" >&2
      return 1
    fi
    if [ "$told" -eq 0 ]; then
      told=1
      echo "bootstrap: another apt or dpkg holds the package lock" \
        "($(grep -m1 -o '/var/[^ .]*lock[^ .]*' <<<"$errors" || echo 'the dpkg lock'));" \
        "waiting for it (up to ${limit} s)"
    fi
    sleep "$poll"
    waited=$((waited + poll))
  done
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
