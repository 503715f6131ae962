#!/usr/bin/env bash
# Started in a folder without language/russian.ini the program shows its failure box and, once the
# box is dismissed, exits with status 1.
source "$(dirname "$0")/lib.sh"
start_display
mkdir -p "$WORK/empty/color"
cp "$SOURCE_DIR/res/settings/color/color.ini" "$WORK/empty/color/"
start_program "$WORK/empty"
box=$(wait_for_window "Program stoped")
xdotool search --onlyvisible --name "Quillmar" >/dev/null 2>&1 && fail "the main window opened"
press "$box" Return
wait_for_exit
[ "$EXIT_STATUS" = 1 ] || fail "exit status $EXIT_STATUS, expected 1"
echo "PASS"
