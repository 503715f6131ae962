#!/usr/bin/env bash
# Connect to a copy of nwind.mdb, type a query, Ctrl+F5: the results window "Show SQL" appears
# with the table's first order in the first row; Ctrl+End reaches the last order; Esc hides the
# window and the editor keeps its text. Without an ORDER BY the driver gives the rows in the order
# the file keeps them, as mdb-export prints them: 10330 first, 11077 last. Cell texts are read
# through the clipboard (Ctrl+C copies the current cell or the selection), which xclip reads while
# the program owns it.
source "$(dirname "$0")/lib.sh"
start_session
copy_test_file nwind.mdb "$WORK/nwind.mdb"

# clipboard_after WINDOW KEYS...: presses the keys in the window and prints the clipboard's text.
clipboard_after() {
  printf '' | xclip -selection clipboard
  press "$@"
  local text=""
  for _ in $(seq 30); do
    text=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ -n "$text" ] && break
    sleep 0.1
  done
  printf '%s' "$text"
}

# The OrderID of the first and of the last record as the file keeps them.
order_ids=$(mdb-export -H -Q -d $'\x1f' -R $'\x1e' "$WORK/nwind.mdb" Orders | tr '\036' '\n' |
  cut -d $'\x1f' -f 1 | grep -v '^$')
first_id=${order_ids%%$'\n'*}
last_id=${order_ids##*$'\n'}
[ "$first_id" = 10330 ] && [ "$last_id" = 11077 ] || fail "mdb-export gives $first_id ... $last_id"

query="SELECT * FROM Orders"
start_program "$RUN_DIR"
window=$(wait_for_window "Quillmar   :::  No DataBase conected")
press "$window" alt+c
wait_for_window "Open MDB file" >/dev/null
sleep 0.5
xdotool type --delay 5 "$WORK/nwind.mdb"
xdotool key Return
wait_for_window "Quillmar   :::  DataBase conected" >/dev/null

xdotool type --delay 5 "$query"
press "$window" ctrl+F5
results=$(wait_for_window "Show SQL")
sleep 0.5
first=$(clipboard_after "$results" ctrl+c)
[ "$first" = "$first_id" ] || fail "the first cell shows \"$first\", not $first_id"
last=$(clipboard_after "$results" ctrl+End Home ctrl+c)
[ "$last" = "$last_id" ] || fail "the last record's first cell shows \"$last\", not $last_id"
import -window "$results" "${E2E_SCREENSHOT:-$WORK/results.png}" || true

press "$results" Escape
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Show SQL$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Show SQL$' >/dev/null 2>&1 && fail "Esc left the window shown"
text=$(clipboard_after "$window" ctrl+a ctrl+c)
[ "$text" = "$query" ] || fail "the editor holds \"$text\", not \"$query\""

# The typed query was never saved: the system close asks first, and No ends the program.
close_unsaved "$window"
wait_for_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
echo "PASS"
