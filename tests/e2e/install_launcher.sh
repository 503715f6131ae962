#!/usr/bin/env bash
# The launcher of a staged install, run where it stands: it prepares the user's settings folder
# (creating it, copying in only the settings files that are missing, never touching one the user
# has) and starts the installed program there with its arguments; the main window appears. The
# installed desktop entry starts it as a desktop would, from a prefix that needs quoting.
source "$(dirname "$0")/lib.sh"
start_display
install_into "$WORK/stage" /usr/local
staged="$WORK/stage/usr/local"
caption="Quillmar   :::  No DataBase conected"

# check_program PID PROGRAM DIR ARGS...: PID is PROGRAM, running in DIR with ARGS.
check_program() {
  local pid=$1 program=$2 dir=$3
  shift 3
  [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$program")" ] ||
    fail "process $pid is $(readlink "/proc/$pid/exe"), not $program"
  [ "$(readlink "/proc/$pid/cwd")" = "$(readlink -f "$dir")" ] ||
    fail "the program runs in $(readlink "/proc/$pid/cwd"), not in $dir"
  local expected actual
  expected=$(printf '%s\n' "$@")
  actual=$(tr '\0' '\n' <"/proc/$pid/cmdline" | tail -n +2)
  [ "$actual" = "$expected" ] || fail "the program got the arguments: $actual"
}

# expect_settings DIR: both settings files are in DIR, writable by their owner.
expect_settings() {
  for file in language/russian.ini color/color.ini; do
    [ -f "$1/$file" ] || fail "$1/$file is missing"
    [ $((0$(stat -c %a "$1/$file") & 0200)) != 0 ] || fail "$1/$file is not writable by its owner"
  done
}

# A user's own color.ini, with line breaks of its own and a byte that is not UTF-8.
mkdir -p "$WORK/kept/quillmar/color" "$WORK/home" "$WORK/bin"
printf '[KEYWORK]\r\nC=SELECT,FROM,\351t\351\r\n' >"$WORK/own-color.ini"
cp "$WORK/own-color.ini" "$WORK/kept/quillmar/color/color.ini"
chmod 600 "$WORK/kept/quillmar/color/color.ini"
ln -s "$staged/bin/quillmar-launch" "$WORK/bin/quillmar"

# name | XDG_DATA_HOME (empty: unset) | the launcher | the folder the program must run in
cases="fresh|$WORK/Données à moi/data home|$staged/bin/quillmar-launch|$WORK/Données à moi/data home/quillmar
own colors|$WORK/kept|$staged/bin/quillmar-launch|$WORK/kept/quillmar
no XDG_DATA_HOME||$staged/bin/quillmar-launch|$WORK/home/.local/share/quillmar
relative XDG_DATA_HOME|relative/data|$staged/bin/quillmar-launch|$WORK/home/.local/share/quillmar
through a link|$WORK/linked|$WORK/bin/quillmar|$WORK/linked/quillmar"

while IFS='|' read -r name xdg_data_home launcher dir; do
  rm -rf "$WORK/home/.local"
  (cd "$WORK" && exec env -u XDG_DATA_HOME ${xdg_data_home:+XDG_DATA_HOME="$xdg_data_home"} \
    HOME="$WORK/home" "$launcher" "one" "two words") >"$WORK/program.log" 2>&1 &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
  window=$(wait_for_window "$caption")
  check_program "$PROGRAM_PID" "$staged/bin/quillmar" "$dir" "one" "two words"
  expect_settings "$dir"
  if [ "$name" = "own colors" ]; then
    cmp -s "$WORK/own-color.ini" "$dir/color/color.ini" || fail "the user's color.ini changed"
    [ "$(stat -c %a "$dir/color/color.ini")" = 600 ] || fail "the user's color.ini changed its mode"
    cmp -s "$staged/share/quillmar/settings/language/russian.ini" "$dir/language/russian.ini" ||
      fail "russian.ini was not copied from the template"
  else
    for file in language/russian.ini color/color.ini; do
      cmp -s "$staged/share/quillmar/settings/$file" "$dir/$file" ||
        fail "$file is not the template"
    done
    [ "$(stat -c %a "$dir")" = 700 ] || fail "$dir was made with mode $(stat -c %a "$dir")"
  fi
  [ -z "$(find "$dir" -name '*.partial.*')" ] || fail "a partial copy was left in $dir"
  press "$window" alt+F4
  wait_for_exit
  [ "$EXIT_STATUS" = 0 ] || fail "$name: exit status $EXIT_STATUS"
  echo "ok: $name"
done <<<"$cases"

# The desktop entry, launched as a desktop launches it: its Exec line names the launcher of a
# prefix whose path holds spaces, quotes and a $ (GLib, which gio is built on, cannot start a
# program whose path holds a %).
odd_prefix="$WORK/Quill mar \$HOME \`x\` \"q\" ü"
install_into "" "$odd_prefix"
XDG_DATA_HOME="$WORK/desktop" gio launch "$odd_prefix/share/applications/quillmar.desktop" \
  >"$WORK/program.log" 2>&1 || { cat "$WORK/program.log" >&2; fail "gio launch failed"; }
window=$(wait_for_window "$caption")
pid=$(xdotool getwindowpid "$window")
PIDS+=("$pid")
check_program "$pid" "$odd_prefix/bin/quillmar" "$WORK/desktop/quillmar"
expect_settings "$WORK/desktop/quillmar"
press "$window" alt+F4
for _ in $(seq 150); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program started from the desktop entry did not end"
echo "PASS"
