#!/usr/bin/env bash
# The real program on a writable SQLite file (the Access driver name points at the SQLite ODBC
# driver in an ODBC configuration of the test's own), the database read with sqlite3 after each
# step: rows selected in one result are not selected in the next, so Delete there removes
# nothing; Delete asks first and only Yes deletes; a changed text is offered for saving at Esc
# (Cancel keeps the program) and at Alt+F4 (Yes saves it through the save dialog, then the
# program ends).
source "$(dirname "$0")/lib.sh"
command -v sqlite3 >/dev/null || { echo "SKIP: no sqlite3" >&2; exit 77; }
start_session
driver=""
for candidate in /usr/lib/*/odbc/libsqlite3odbc.so /usr/lib/odbc/libsqlite3odbc.so; do
  [ -e "$candidate" ] && driver=$candidate && break
done
[ -n "$driver" ] || { echo "SKIP: no SQLite ODBC driver" >&2; exit 77; }
map_access_driver "$driver"
db="$WORK/shop.db"
sqlite3 "$db" "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);
  INSERT INTO t VALUES (1,'one'),(2,'two'),(3,'three'),(4,'four'),(5,'five');
  CREATE TABLE u(id INTEGER PRIMARY KEY, name TEXT);
  INSERT INTO u VALUES (1,'u1'),(2,'u2'),(3,'u3');"
# The program may be committing as the file is read: the reader waits for its lock.
count() { sqlite3 -cmd ".timeout 5000" "$db" "SELECT count(*) FROM $1"; }
expect_counts() {
  [ "$(count t)" = "$1" ] && [ "$(count u)" = "$2" ] ||
    fail "$3: t has $(count t) rows and u $(count u), not $1 and $2"
}
# expect_counts_soon T U WHEN: as expect_counts, for a delete the program may still be making.
expect_counts_soon() {
  for _ in $(seq 50); do
    [ "$(count t)" = "$1" ] && [ "$(count u)" = "$2" ] && return 0
    sleep 0.1
  done
  expect_counts "$@"
}
# wait_gone NAME: waits until no visible window is named NAME.
wait_gone() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window \"$1\" stays"
}
# clipboard_after_click X Y [MODIFIER]: clicks the results window there, copies, prints the text.
clipboard_after_click() {
  # A mark that no copy gives: the program's own copy replaces it.
  printf 'none' | xclip -selection clipboard
  xdotool mousemove --window "$results" "$1" "$2"
  if [ -n "${3:-}" ]; then xdotool keydown "$3" click 1 keyup "$3"; else xdotool click 1; fi
  sleep 0.1
  xdotool key --clearmodifiers ctrl+c
  local text="none"
  for _ in $(seq 40); do
    text=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ "$text" != none ] && break
    sleep 0.05
  done
  printf '%s' "$text"
}
# The grid's place in the window depends on the fonts: found by clicking and copying. Sets
# HEADER_X (inside the row headers), ROW1_Y (the middle of row 1) and ROW_HEIGHT.
find_rows() {
  # A click beside the grid copies the current cell, the first: rows 2 and 3 are looked for.
  local y x text row2="" row3=""
  for y in $(seq 4 2 160); do
    text=$(clipboard_after_click 80 "$y")
    if [ -z "$row2" ] && [ "$text" = 2 ]; then row2=$y; fi
    if [ -n "$row2" ] && [ "$text" = 3 ]; then row3=$y; break; fi
  done
  [ -n "$row2" ] && [ -n "$row3" ] || fail "no first rows found in the results window"
  ROW_HEIGHT=$((row3 - row2))
  ROW1_Y=$((row2 - ROW_HEIGHT / 2))
  HEADER_X=""
  for x in $(seq 2 2 80); do
    text=$(clipboard_after_click "$x" "$ROW1_Y")
    if [[ "$text" == *$'\t'* ]]; then HEADER_X=$((x + 4)); break; fi
  done
  [ -n "$HEADER_X" ] || fail "no row header found in the results window"
}
# select_rows FIRST LAST: a click on the first row's header, a Shift+click on the last one's.
select_rows() {
  xdotool windowactivate --sync "$results" >/dev/null 2>&1 || true
  sleep 0.2
  xdotool mousemove --window "$results" "$HEADER_X" $((ROW1_Y + ($1 - 1) * ROW_HEIGHT)) click 1
  sleep 0.3
  xdotool mousemove --window "$results" "$HEADER_X" $((ROW1_Y + ($2 - 1) * ROW_HEIGHT))
  xdotool keydown shift click 1 keyup shift
  sleep 0.3
}
run_query() {
  press "$window" ctrl+a
  xdotool type --delay 5 "$1"
  press "$window" ctrl+F5
  results=$(wait_for_window "Show SQL")
  sleep 0.5
}

start_program "$RUN_DIR"
window=$(wait_for_window "Quillmar   :::  No DataBase conected")
press "$window" alt+c
wait_for_window "Open MDB file" >/dev/null
sleep 0.5
xdotool type --delay 5 "$db"
xdotool key Return
wait_for_window "Quillmar   :::  DataBase conected" >/dev/null

# Rows 1 to 3 of u selected on their headers, Esc, then a result of t: nothing is selected
# there, so Delete asks nothing and deletes nothing.
run_query "SELECT id, name FROM u"
find_rows
select_rows 1 3
copied=$(clipboard_after_click "$HEADER_X" $((ROW1_Y + 2 * ROW_HEIGHT)) shift)
[ "$copied" = $'1\tu1\n2\tu2\n3\tu3' ] || [ "$copied" = $'id\tname\n1\tu1\n2\tu2\n3\tu3' ] ||
  fail "rows 1 to 3 are not selected: \"$copied\""
press "$results" Escape
wait_gone "Show SQL"
expect_counts 5 3 "Esc"
run_query "SELECT id, name FROM t"
press "$results" Delete
sleep 0.5
xdotool search --onlyvisible --name '^Delete records$' >/dev/null 2>&1 &&
  fail "Delete asked with nothing selected"
expect_counts 5 3 "Delete in a new result"

# Delete on selected rows asks; Enter (No is the default) and Esc keep them, Yes deletes.
select_rows 1 3
press "$results" Delete
question=$(wait_for_window "Delete records")
press "$question" Return
wait_gone "Delete records"
expect_counts 5 3 "Enter on the question"
press "$results" Delete
question=$(wait_for_window "Delete records")
press "$question" Escape
wait_gone "Delete records"
expect_counts 5 3 "Esc on the question"
press "$results" Delete
question=$(wait_for_window "Delete records")
press "$question" alt+y
wait_gone "Delete records"
expect_counts_soon 2 3 "Yes on the question"
[ "$(sqlite3 -cmd ".timeout 5000" "$db" "SELECT group_concat(id) FROM t")" = "4,5" ] ||
  fail "other rows of t went"
press "$results" Escape
wait_gone "Show SQL"

# The text changed: Esc asks, Cancel keeps the program; Alt+F4 asks, Yes saves, then it ends.
press "$window" ctrl+a
xdotool type --delay 5 "SELECT name FROM u"
press "$window" Escape
question=$(wait_for_window "Quillmar")
press "$question" Escape
wait_gone "Quillmar"
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "Cancel ended the program"
press "$window" alt+F4
question=$(wait_for_window "Quillmar")
press "$question" alt+y
wait_for_window "Write SQL file" >/dev/null
sleep 0.5
xdotool type --delay 5 "$WORK/kept.sql"
xdotool key Return
wait_for_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
[ "$(cat "$WORK/kept.sql")" = "SELECT name FROM u" ] || fail "kept.sql holds \"$(cat "$WORK/kept.sql")\""
expect_counts 2 3 "the end"
echo "PASS"
