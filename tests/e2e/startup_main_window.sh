#!/usr/bin/env bash
# Started in a prepared folder (whose path has spaces and non-ASCII letters) the program shows the
# main window; with a changed text Esc asks whether to save it (Esc on the question keeps the
# program), and the system close (Alt+F4 through the window manager) asks again: No ends it.
source "$(dirname "$0")/lib.sh"
start_display
dir="$WORK/Рабочая папка with spaces"
prepare_settings "$dir"
start_program "$dir"
window=$(wait_for_window "Quillmar   :::  No DataBase conected")
xdotool type --delay 5 "select 1"
press "$window" Escape
question=$(wait_for_window "Quillmar")
press "$question" Escape
sleep 0.5
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "Cancel on the question ended the program"
close_unsaved "$window"
wait_for_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS after the system close"
echo "PASS"
