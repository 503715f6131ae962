#!/usr/bin/env bash
# Connect to a copy of nwind.mdb and run a join of Orders and Customers sorted by OrderID
# descending: the grid's first row holds the highest OrderID with its customer's name and, after
# Ctrl+End, its last row the lowest, as worked out from mdb-export's rows without the driver. A
# query naming an unknown column then shows the driver's message with that column's name, and the
# program goes on. The statements are pasted into the editor; cell and message texts are read
# through the clipboard (Ctrl+C in the grid and in the message box), which xclip reads while the
# program owns it.
source "$(dirname "$0")/lib.sh"
start_session
copy_test_file nwind.mdb "$WORK/nwind.mdb"

# clipboard_after WINDOW KEYS...: presses the keys in the window and prints the clipboard's text.
clipboard_after() {
  printf '' | xclip -selection clipboard >/dev/null 2>&1
  press "$@"
  local text=""
  for _ in $(seq 30); do
    text=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ -n "$text" ] && break
    sleep 0.1
  done
  printf '%s' "$text"
}

# type_into WINDOW TEXT: puts the text into the editor through the clipboard (typing a full stop
# would open the field popup).
type_into() {
  printf '%s' "$2" | xclip -selection clipboard >/dev/null 2>&1
  press "$1" ctrl+v
}

# table_rows TABLE: the table's rows as mdb-export gives them, one a line, fields split by tabs.
table_rows() {
  mdb-export -H -Q -d $'\x1f' -R $'\x1e' "$WORK/nwind.mdb" "$1" | tr '\036\037' '\n\t' | grep -v '^$'
}

# The join's rows worked out here: each order's OrderID with the CompanyName of its customer,
# highest OrderID first.
table_rows Customers | cut -f 1,2 >"$WORK/customers.tsv"
table_rows Orders | cut -f 1,2 >"$WORK/orders.tsv"
awk -F '\t' 'NR == FNR { name[$1] = $2; next } ($2 in name) { print $1 "\t" name[$2] }' \
  "$WORK/customers.tsv" "$WORK/orders.tsv" | sort -t $'\t' -k 1,1nr >"$WORK/expected.tsv"
rows=$(wc -l <"$WORK/expected.tsv")
IFS=$'\t' read -r first_id first_name < <(head -n 1 "$WORK/expected.tsv")
IFS=$'\t' read -r last_id last_name < <(tail -n 1 "$WORK/expected.tsv")
[ "$rows" -gt 500 ] || fail "the join has only $rows rows: Ctrl+End would not read on"
[ "$first_id" = 11077 ] && [ "$first_name" = "Rattlesnake Canyon Grocery" ] ||
  fail "worked out $first_id $first_name as the first row"

query="SELECT o.OrderID, c.CompanyName FROM Orders o INNER JOIN Customers c ON o.CustomerID = c.CustomerID ORDER BY o.OrderID DESC"
start_program "$RUN_DIR"
window=$(wait_for_window "Quillmar   :::  No DataBase conected")
press "$window" alt+c
wait_for_window "Open MDB file" >/dev/null
sleep 0.5
xdotool type --delay 5 "$WORK/nwind.mdb"
xdotool key Return
wait_for_window "Quillmar   :::  DataBase conected" >/dev/null

type_into "$window" "$query"
press "$window" ctrl+F5
results=$(wait_for_window "Show SQL")
sleep 0.5
shown=$(clipboard_after "$results" ctrl+c)
[ "$shown" = "$first_id" ] || fail "the first row's OrderID shows \"$shown\", not $first_id"
shown=$(clipboard_after "$results" Right ctrl+c)
[ "$shown" = "$first_name" ] || fail "the first row's CompanyName shows \"$shown\", not $first_name"
shown=$(clipboard_after "$results" ctrl+End Home ctrl+c)
[ "$shown" = "$last_id" ] || fail "the last row's OrderID shows \"$shown\", not $last_id"
shown=$(clipboard_after "$results" Right ctrl+c)
[ "$shown" = "$last_name" ] || fail "the last row's CompanyName shows \"$shown\", not $last_name"
import -window "$results" "${E2E_SCREENSHOT:-$WORK/results.png}" || true

# A column the tables do not have: the message names it.
press "$window" ctrl+a
type_into "$window" "SELECT o.OrderID, o.NoSuchColumn FROM Orders o ORDER BY o.OrderID"
press "$window" ctrl+F5
message=$(wait_for_window "Quillmar")
sleep 0.3
text=$(clipboard_after "$message" ctrl+c)
printf '%s' "$text" | grep -q "NoSuchColumn" || fail "the message does not name the column: \"$text\""
press "$message" Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Quillmar$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Quillmar$' >/dev/null 2>&1 && fail "the message stayed"

# The pasted statements were never saved: the system close asks first, and No ends the program.
close_unsaved "$window"
wait_for_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
echo "PASS"
