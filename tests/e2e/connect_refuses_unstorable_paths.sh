#!/usr/bin/env bash
# Connect to "tr.mdb " (a trailing space) beside "tr.mdb", and to a path of about 1000 bytes with
# folders named "[evil" and "PWD=x": each is refused with a message, the caption stays "No
# DataBase conected" and the ODBC configuration keeps its bytes. Connect to "tr.mdb" itself then
# connects, and only the lines of the entry dbTest change.
source "$(dirname "$0")/lib.sh"
start_session
files="$WORK/files"
mkdir -p "$files"
cp "$TESTDATA/nwind.mdb" "$files/tr.mdb"
cp "$TESTDATA/testV1997.mdb" "$files/tr.mdb "
deep="$files"
while [ ${#deep} -lt 740 ]; do deep="$deep/$(printf 'd%.0s' $(seq 100))"; done
deep="$deep/[evil/PWD=x/$(printf 'e%.0s' $(seq 240))"
mkdir -p "$deep"
cp "$TESTDATA/nwind.mdb" "$deep/tr.mdb"
chmod -R u+w "$files"
printf '# my own notes\n[Reports]\nDriver   =   SQLite3\nDatabase = /srv/reports.db\n' >"$ODBCINI"
cp "$ODBCINI" "$WORK/odbc.ini.before"

start_program "$RUN_DIR"
window=$(wait_for_window "Quillmar   :::  No DataBase conected")

# connect_to PATH: Alt+C, the path typed into the file dialog, Return.
connect_to() {
  press "$window" alt+c
  local dialog
  dialog=$(wait_for_window "Open MDB file")
  sleep 0.5
  # Pasted in one piece: a path of a thousand characters typed key by key can lose keys to the
  # file dialog's completion on a busy machine.
  printf '%s' "$1" | xclip -selection clipboard >/dev/null 2>&1
  xdotool key ctrl+v
  sleep 0.2
  xdotool key Return
  for _ in $(seq 50); do
    [ "$(xdotool search --onlyvisible --name '^Open MDB file$' 2>/dev/null | head -n 1)" != "$dialog" ] && break
    sleep 0.1
  done
}

for path in "$files/tr.mdb " "$deep/tr.mdb"; do
  [ -e "$path" ] || fail "no fixture at $path"
  connect_to "$path"
  message=$(wait_for_window "Open MDB file")
  press "$message" Return
  sleep 0.5
  xdotool search --onlyvisible --name '^Quillmar   :::  No DataBase conected$' >/dev/null ||
    fail "the caption changed after Connect to a ${#path}-byte path"
  cmp -s "$ODBCINI" "$WORK/odbc.ini.before" || { cat "$ODBCINI" >&2; fail "the configuration changed"; }
done

connect_to "$files/tr.mdb"
wait_for_window "Quillmar   :::  DataBase conected" >/dev/null
expected="$(cat "$WORK/odbc.ini.before")

[dbTest]
Driver=Microsoft Access Driver (*.mdb)
DBQ=$files/tr.mdb
Database=$files/tr.mdb"
[ "$(cat "$ODBCINI")" = "$expected" ] || { cat "$ODBCINI" >&2; fail "the configuration is not as expected"; }
grep -q '^\[evil' "$ODBCINI" && fail "a section [evil was planted"

press "$window" alt+F4
wait_for_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
echo "PASS"
