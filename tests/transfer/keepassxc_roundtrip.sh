#!/usr/bin/env bash
# A KeePassXC database, made and read by the real keepassxc-cli, goes through
# Vaultrine and back: created with two entries of the same title in two groups,
# notes over two lines and a one-time password; exported as XML; imported;
# exported as KeePass XML; imported by keepassxc-cli again. Titles (the second
# account renamed aside), user names, passwords, addresses, notes and one-time
# passwords come back, through vaultrine-cli and through the transfer core alone.
set -euo pipefail

CLI="$1"
TRANSFERTOOL="$2"
command -v keepassxc-cli >/dev/null || { echo "FAIL: keepassxc-cli is not installed" >&2; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$WORK"
PW="db pass"
OTP="otpauth://totp/Mail:alice?secret=JBSWY3DPEHPK3PXP&period=30&digits=6&issuer=Mail"
kp() { printf '%s\n' "$PW" | keepassxc-cli "$@" 2>/dev/null; }

printf '%s\n%s\n' "$PW" "$PW" | keepassxc-cli db-create -p made.kdbx >/dev/null 2>&1 \
    || fail "db-create"
kp mkdir made.kdbx Web >/dev/null
kp mkdir made.kdbx Mail >/dev/null
printf '%s\n%s\n' "$PW" 'p@ss "one", &<two>' | keepassxc-cli add -q -u alice \
    --url https://mail.example --notes $'line one\nline two' -p made.kdbx Web/Mail \
    || fail "add Web/Mail"
printf '%s\n%s\n' "$PW" 'bob-secret' | keepassxc-cli add -q -u bob -p made.kdbx Mail/Mail \
    || fail "add Mail/Mail"
printf '%s\n%s\n' "$PW" 'ünï€' | keepassxc-cli add -q -u carol --url bank.example \
    --notes 'Bank note' -p made.kdbx Bank || fail "add Bank"
# keepassxc-cli sets no one-time password: it goes into the XML, which
# keepassxc-cli imports into the database the round trip starts from.
kp export -f xml made.kdbx >made.xml
sed "s|<Value>alice</Value>|&</String><String><Key>otp</Key><Value>${OTP//&/\\&amp;}</Value>|" \
    made.xml >with-otp.xml
printf '%s\n%s\n' "$PW" "$PW" | keepassxc-cli import -p with-otp.xml start.kdbx >/dev/null 2>&1 \
    || fail "import with-otp.xml"
kp show -t start.kdbx Web/Mail | grep -Eq '^[0-9]{6}$' || fail "start.kdbx has no one-time password"
kp export -f xml start.kdbx >start.xml

# An entry as "title|user|password|url" and, with notes, "|notes" (line breaks as \n).
describe() {
    local db="$1" entry="$2" attrs=(-a Title -a UserName -a Password -a URL)
    [ "${3:-}" = notes ] && attrs+=(-a Notes)
    kp show -s "${attrs[@]}" "$db" "$entry" | paste -sd'|'
}

# Each entry of db as it came back, against the entry it was in start.kdbx.
same_as_start() {
    local db="$1" pair now was got want
    for pair in "Web/Mail|Web/Mail" "Mail/Mail (bob)|Mail/Mail" "Bank|Bank"; do
        now="${pair%%|*}" was="${pair##*|}"
        got="$(describe "$db" "$now" notes)"
        want="$(describe start.kdbx "$was" notes)"
        [ "$got" = "${want/Mail|bob/Mail (bob)|bob}" ] || fail "$db $now: got [$got], want [$want]"
    done
    [ "$(kp show -a otp "$db" Web/Mail)" = "$OTP" ] || fail "$db: the one-time password did not come back"
}

# Through vaultrine-cli.
mkdir store
status=0
printf 'vault key\n' | "$CLI" import --dir store start.xml 2>import.err || status=$?
[ "$status" -eq 0 ] || { cat import.err >&2; fail "import exited $status, expected 0"; }
grep -q 'Renamed: Mail -> Mail (bob)' import.err || fail "no rename in: $(cat import.err)"
printf 'vault key\n' | "$CLI" export --dir store --format keepass-xml >back.xml 2>/dev/null
printf '%s\n%s\n' "$PW" "$PW" | keepassxc-cli import -p back.xml back.kdbx >/dev/null 2>&1 \
    || fail "keepassxc-cli import refused Vaultrine's KeePass XML"
same_as_start back.kdbx

# Through the transfer core: every field, each entry back in its group.
"$TRANSFERTOOL" start.xml >core.xml || fail "transfertool"
printf '%s\n%s\n' "$PW" "$PW" | keepassxc-cli import -p core.xml core.kdbx >/dev/null 2>&1 \
    || fail "keepassxc-cli import refused the core's KeePass XML"
same_as_start core.kdbx
echo "ok: KeePassXC round trip"
