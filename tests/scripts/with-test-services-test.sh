#!/usr/bin/env bash
# Checks scripts/with-test-services as a new machine meets it: the servers come up where the
# host's name does not resolve, and a server that fails says what failed and why.
# Usage: with-test-services-test.sh; exit 77 when nothing could be checked here.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
script="$root/scripts/with-test-services"
command -v mariadb-install-db >/dev/null 2>&1 || { echo "no MariaDB server here: skipped"; exit 77; }
# Without its own folder every path below would name the system's own (a full disk).
scratch="$(mktemp -d /tmp/quill-services-test.XXXXXX)" || { echo "no scratch folder could be made" >&2; exit 1; }
trap 'rm -rf "$scratch"' EXIT
failures=0
report() { echo "FAILED: $1"; failures=$((failures + 1)); }

# The command run with the servers up: the test database answers through its socket.
probe='mariadb --no-defaults --socket="$QUILL_TEST_MYSQL_SOCKET" -uroot -N -e "SELECT 6*7"'

# 1. No host name resolves: an /etc/hosts without localhost and no other name service, in a
#    mount namespace of this test only.
printf '# no names\n' >"$scratch/hosts"
printf 'hosts: files\n' >"$scratch/nsswitch.conf"
if [[ $(id -u) -eq 0 ]] && unshare -m true 2>/dev/null; then
    unshare -m bash -c '
        mount --bind "$1/hosts" /etc/hosts && mount --bind "$1/nsswitch.conf" /etc/nsswitch.conf || exit 90
        getent hosts localhost >/dev/null && exit 91
        "$2" bash -c "$3"' resolve-test "$scratch" "$script" "$probe" >"$scratch/out" 2>"$scratch/err"
    status=$?
    if [[ $status -ge 90 ]]; then
        echo "the name service could not be hidden here ($status): case skipped"
    elif [[ $status -ne 0 || "$(cat "$scratch/out")" != 42 ]]; then
        report "without host names the servers did not come up (exit $status)"
        cat "$scratch/out" "$scratch/err"
    fi
else
    echo "no root or no mount namespace: the unresolvable host case is skipped"
fi

# 2. A server that does not start: what failed and its log are printed, and the status
#    says so.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/mariadb-install-db" <<'FAKE'
#!/bin/sh
echo "Installation refused: the disk is full"
exit 3
FAKE
chmod +x "$scratch/bin/mariadb-install-db"
PATH="$scratch/bin:$PATH" "$script" bash -c "$probe" >"$scratch/out" 2>"$scratch/err"
status=$?
if [[ $status -eq 0 ]]; then
    report "a failed install counted as a start"
fi
grep -q "mariadb-install-db.*failed" "$scratch/err" || report "the failed step is not named"
grep -q "Installation refused: the disk is full" "$scratch/err" || report "the install log is not shown"
[[ $failures -eq 0 ]] || cat "$scratch/err"

if [[ $failures -eq 0 ]]; then
    echo "with-test-services: all checks passed"
    exit 0
fi
exit 1
