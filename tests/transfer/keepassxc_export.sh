#!/usr/bin/env bash
# A KeePassXC XML export made by the real keepassxc-cli, with what a year of use
# leaves in a database: an entry edited twice (two history versions), an
# attachment, tags, and an entry deleted into the recycle bin. vaultrine-cli
# imports the live entry exactly, its tags and group in the notes, lists the
# history, the attachment and the deleted entry as left out, and exits 4.
set -euo pipefail

CLI="$1"
command -v keepassxc-cli >/dev/null || { echo "FAIL: keepassxc-cli is not installed" >&2; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$WORK"
PW="db pass"
kp() { printf '%s\n' "$PW" | keepassxc-cli "$@" 2>/dev/null; }

printf '%s\n%s\n' "$PW" "$PW" | keepassxc-cli db-create -p made.kdbx >/dev/null 2>&1 \
    || fail "db-create"
kp mkdir made.kdbx Web >/dev/null
printf '%s\n%s\n' "$PW" 'old-pw' | keepassxc-cli add -q -u alice --url https://mail.example \
    -p made.kdbx Web/Mail || fail "add Web/Mail"
printf '%s\n%s\n' "$PW" 'new-pw' | keepassxc-cli edit -q -p made.kdbx Web/Mail || fail "edit"
printf 'scan' >scan.pdf
kp attachment-import made.kdbx Web/Mail scan.pdf scan.pdf >/dev/null || fail "attachment-import"
printf '%s\n%s\n' "$PW" 'gone-pw' | keepassxc-cli add -q -u bob -p made.kdbx Old || fail "add Old"
kp rm made.kdbx Old >/dev/null || fail "rm Old"
# keepassxc-cli sets no tags: they go into the XML, which keepassxc-cli imports
# into the database whose export the test reads.
kp export -f xml made.kdbx >made.xml
sed '0,/<Tags\/>/s||<Tags>work;mail</Tags>|' made.xml >tagged.xml
printf '%s\n%s\n' "$PW" "$PW" | keepassxc-cli import -p tagged.xml start.kdbx >/dev/null 2>&1 \
    || fail "import tagged.xml"
kp export -f xml start.kdbx >start.xml
# KeePassXC writes the tags in its own order and separator.
tags="$(sed -n 's|.*<Tags>\(.*\)</Tags>.*|\1|p' start.xml | head -n 1)"
[ -n "$tags" ] || fail "the tags did not reach the export"

mkdir store
status=0
printf 'vault key\n' | "$CLI" import --dir store start.xml 2>import.err || status=$?
[ "$status" -eq 4 ] || { cat import.err >&2; fail "import exited $status, expected 4"; }
for want in \
    '"Mail" has 2 older versions in its history; history is not imported.' \
    'the attachment "scan.pdf" of "Mail" is not imported' \
    '"Old" is in the recycle bin; deleted entries are not imported.' \
    'Stored in the notes under a label, having no field of their own: Tags (1 entry), Group (1 entry).' \
    'Imported 1 entry from the KeePass XML export; 3 items left out, listed above.'; do
    grep -qF "$want" import.err || fail "no [$want] in: $(cat import.err)"
done
printf 'vault key\n' | "$CLI" export --dir store >back.csv 2>/dev/null
want="$(printf '"Group","Title","Username","Password","URL","Notes","TOTP"\r\n"","Mail","alice","new-pw","https://mail.example","Tags: %s\nGroup: Web",""\r\n' "$tags")"
[ "$(cat back.csv)" = "$want" ] || fail "stored: [$(cat back.csv)], want [$want]"
echo "ok: KeePassXC export with history, attachment, tags and recycle bin"
