#!/usr/bin/env bash
# The program's standard output and standard error are pipes that nobody reads, filled before it
# starts, so that any write to them that waits would wait for ever: connect to nwind.mdb through
# the MDB Tools driver (a driver list of the test's own maps the Access driver name to it) and Run
# a query the driver refuses (it writes its reasons to standard error); the error is shown, and
# Alt+F4 (and No to saving the typed text) still ends the program at once. Both streams stand on pipes of the program's own, and
# SIGPIPE is ignored. Then the same with a reader that has gone away: the program ends normally,
# not of SIGPIPE (status 141).
source "$(dirname "$0")/lib.sh"
start_session
copy_test_file nwind.mdb "$WORK/nwind.mdb"
mdb_driver=$(find /usr/lib /usr/local/lib -name 'libmdbodbc.so*' 2>/dev/null | sort | head -n 1)
[ -n "$mdb_driver" ] || fail "the MDB Tools ODBC driver is not installed"
map_access_driver "$mdb_driver"

# The read end stays open in this shell, unread; the pipe is filled to the brim.
mkfifo "$WORK/unread"
exec 7<>"$WORK/unread"
dd if=/dev/zero of="$WORK/unread" bs=4096 count=1024 oflag=nonblock status=none 2>/dev/null || true

(cd "$RUN_DIR" && exec "$QUILLMAR_BIN") >"$WORK/unread" 2>&1 &
PROGRAM_PID=$!
PIDS+=("$PROGRAM_PID")
window=$(wait_for_window "Quillmar   :::  No DataBase conected")

# SIGPIPE is bit 13 of the mask of ignored signals.
ignored=$(awk '/^SigIgn:/ { print $2 }' "/proc/$PROGRAM_PID/status")
(( (16#$ignored >> 12) & 1 )) || fail "SIGPIPE is not ignored (SigIgn $ignored)"
for fd in 1 2; do
  target=$(readlink "/proc/$PROGRAM_PID/fd/$fd")
  [ "$target" != "$WORK/unread" ] || fail "descriptor $fd writes straight to the unread pipe"
done

press "$window" alt+c
wait_for_window "Open MDB file" >/dev/null
sleep 0.5
xdotool type --delay 5 "$WORK/nwind.mdb"
xdotool key Return
wait_for_window "Quillmar   :::  DataBase conected" >/dev/null
xdotool type --delay 5 "SELECT Nope FROM Orders"
press "$window" ctrl+F5
message=$(wait_for_window "Quillmar")
press "$message" Return
close_unsaved "$window"
wait_for_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
exec 7<&-

# A reader that is gone: every write to either stream would fail with EPIPE.
(cd "$RUN_DIR" && "$QUILLMAR_BIN" 2>&1; echo $? >"$WORK/status") | true &
PIDS+=($!)
window=$(wait_for_window "Quillmar   :::  No DataBase conected")
press "$window" alt+c
wait_for_window "Open MDB file" >/dev/null
sleep 0.5
xdotool type --delay 5 "$WORK/nwind.mdb"
xdotool key Return
wait_for_window "Quillmar   :::  DataBase conected" >/dev/null
xdotool type --delay 5 "SELECT Nope FROM Orders"
press "$window" ctrl+F5
message=$(wait_for_window "Quillmar")
press "$message" Return
close_unsaved "$window"
for _ in $(seq 150); do
  [ -s "$WORK/status" ] && break
  sleep 0.1
done
[ -s "$WORK/status" ] || fail "the program with a gone reader did not end"
[ "$(cat "$WORK/status")" = 0 ] || fail "with a gone reader the exit status is $(cat "$WORK/status")"
echo "PASS"
