#!/usr/bin/env bash
# Alt+C, the path of a copy of nwind.mdb typed into the file dialog (xdotool types ASCII reliably
# only; the unit tests cover other letters), Enter: the caption says
# connected; Ctrl+Space then opens the name popup with the table names.
source "$(dirname "$0")/lib.sh"
start_session
copy_test_file nwind.mdb "$WORK/Northwind copy.mdb"

start_program "$RUN_DIR"
window=$(wait_for_window "Quillmar   :::  No DataBase conected")
press "$window" alt+c
dialog=$(wait_for_window "Open MDB file")
sleep 0.5
xdotool type --delay 5 "$WORK/Northwind copy.mdb"
xdotool key Return
wait_for_window "Quillmar   :::  DataBase conected" >/dev/null
grep -q "Database=$WORK/Northwind copy.mdb" "$ODBCINI" || fail "odbc.ini does not name the file"

press "$window" ctrl+space
# The popup has no title: it is the program's other visible window.
popup=""
for _ in $(seq 50); do
  popup=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name "^$" 2>/dev/null | head -n 1 || true)
  [ -n "$popup" ] && break
  sleep 0.1
done
[ -n "$popup" ] || fail "the name popup did not open"
import -window root "${E2E_SCREENSHOT:-$WORK/popup.png}"
press "$popup" Escape
press "$window" alt+F4
wait_for_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
echo "PASS"
