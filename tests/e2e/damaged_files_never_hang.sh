#!/usr/bin/env bash
# Damaged copies of test2V2003.mdb that pass the size check, made here: cut at a page boundary,
# and 64 bits flipped in page 33. Connect to each, then Run a query of every column of
# MSP_PROJECTS: each ends within seconds, with a message or with rows, while the program's
# memory stays bounded; the program still works afterwards and ends normally.
source "$(dirname "$0")/lib.sh"
start_session
good="$TESTDATA/test2V2003.mdb"
[ -e "$good" ] || fail "test2V2003.mdb is missing"

head -c 135168 "$good" >"$WORK/cut.mdb"
python3 - "$good" "$WORK/flipped.mdb" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
page = 4096
for bit in range(64):
    data[33 * page + 8 + bit * 61 % (page - 8)] ^= 1 << (bit % 8)
open(sys.argv[2], "wb").write(data)
EOF
copy_test_file nwind.mdb "$WORK/nwind.mdb"

# The most the program may hold: far below what a runaway statement reached (750 MB in 20 s).
limit_kb=$((600 * 1024))
echo 0 >"$WORK/peak"
resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$PROGRAM_PID/status"; }

# answer_within SECONDS: waits for a window named "Quillmar" (a message) or "Show SQL" (the
# results) while watching the program's memory; prints which came.
answer_within() {
  local id
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended"
    local kb
    kb=$(resident_kb)
    ((kb <= $(cat "$WORK/peak"))) || echo "$kb" >"$WORK/peak"
    ((kb < limit_kb)) || fail "the program holds $kb kB"
    id=$(xdotool search --onlyvisible --name '^Quillmar$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "message $id"; return 0; }
    id=$(xdotool search --onlyvisible --name '^Show SQL$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "results $id"; return 0; }
    sleep 0.1
  done
  fail "no answer within $1 s"
}

# connect FILE: Alt+D, then Alt+C and the file's name; prints "connected", or "refused ID" with
# the message's window when the file is refused (the check before the driver's open says why
# under the file dialog's caption, the driver under the program's).
connect() {
  press "$window" alt+d
  sleep 0.3
  press "$window" alt+c
  local dialog
  dialog=$(wait_for_window "Open MDB file")
  sleep 0.5
  xdotool type --delay 5 "$1"
  xdotool key Return
  for _ in $(seq 150); do
    if xdotool search --onlyvisible --name '^Quillmar   :::  DataBase conected$' >/dev/null 2>&1; then
      echo connected
      return 0
    fi
    local id
    id=$(xdotool search --onlyvisible --name '^(Open MDB file|Quillmar)$' 2>/dev/null |
      grep -vx "$dialog" | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "refused $id"
      return 0
    fi
    sleep 0.1
  done
  fail "Connect to $1 did not end"
}

start_program "$RUN_DIR"
window=$(wait_for_window "Quillmar   :::  No DataBase conected")
xdotool type --delay 5 "SELECT * FROM MSP_PROJECTS"
for file in cut flipped; do
  answer=$(connect "$WORK/$file.mdb")
  echo "$file.mdb: Connect: $answer"
  case "$answer" in
    connected)
      press "$window" ctrl+F5
      answer=$(answer_within 30)
      echo "$file.mdb: Run: $answer"
      press "${answer#* }" Escape
      sleep 0.5
      ;;
    refused*)
      press "${answer#* }" Return
      sleep 0.5
      ;;
  esac
done
echo "peak resident memory while waiting: $(cat "$WORK/peak") kB"

# The program goes on: a sound file runs.
[ "$(connect "$WORK/nwind.mdb")" = connected ] || fail "Connect to nwind.mdb failed afterwards"
press "$window" ctrl+a
xdotool type --delay 5 "SELECT * FROM Shippers"
press "$window" ctrl+F5
answer=$(answer_within 30)
[ "${answer%% *}" = results ] || fail "Shippers gave a message"
press "${answer#* }" Escape
sleep 0.5

close_unsaved "$window"
wait_for_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
echo "PASS"
