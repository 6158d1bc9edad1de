#!/usr/bin/env bash
# A build's Debian package packed under the release script's umask 077: every directory of its
# data archive is 0755, as packages have them.
#   deb_modes_test.sh <scripts/pack-deb> <linux tree>/release/kestrel-<build>.cpack
set -euo pipefail
umask 077
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
deb=$("$1" "$2" "$out")
listing=$(dpkg-deb -c "$out/$deb")
echo "$listing"
if echo "$listing" | grep '^d' | grep -v '^drwxr-xr-x '; then
  echo "FAIL: directories not 0755 in $deb" >&2
  exit 1
fi
