#!/usr/bin/env bash
# Started in a prepared folder (whose path has spaces and non-ASCII letters) the program shows the
# main window; Esc leaves it open, and the system close (Alt+F4 through the window manager) ends it.
source "$(dirname "$0")/lib.sh"
start_display
dir="$WORK/Рабочая папка with spaces"
prepare_settings "$dir"
start_program "$dir"
window=$(wait_for_window "Quillmar   :::  No DataBase conected")
press "$window" Escape
sleep 0.5
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "Esc ended the program"
press "$window" alt+F4
wait_for_exit
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS after the system close"
echo "PASS"
