# Shared steps of the end-to-end tests: a private X server with a window manager, the program
# started in a working directory of the test's own, and waiting for windows and for the exit.
set -euo pipefail

QUILLMAR_BIN=$1
SOURCE_DIR=$2
BUILD_DIR=${3:-}
CMAKE=${4:-cmake}
WORK=$(mktemp -d)
PIDS=()

# KEEP_WORK=1 keeps the test's folder (the program's and the servers' logs) for a look afterwards.
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Tests may leave read-only folders behind, which an ordinary user could not remove.
  [ -n "${KEEP_WORK:-}" ] || { chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"; }
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# start_xvfb: one attempt at a private X server; sets DISPLAY_NUMBER when it answered. The server
# writes the display number it chose into a file.
start_xvfb() {
  local numberfile="$WORK/display-number"
  : >"$numberfile"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" >>"$WORK/xvfb.log" 2>&1 &
  local pid=$!
  DISPLAY_NUMBER=""
  for _ in $(seq 100); do
    if grep -q . "$numberfile"; then
      DISPLAY_NUMBER=$(head -n 1 "$numberfile")
      PIDS+=("$pid")
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
}

start_display() {
  # Servers started side by side by parallel tests can race for a display number: try again.
  local number=""
  for _ in 1 2 3; do
    start_xvfb
    number=$DISPLAY_NUMBER
    [ -n "$number" ] && break
    sleep 0.5
  done
  [ -n "$number" ] || { cat "$WORK/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=":$number"
  # A window mapped while openbox is still starting up can stay unmapped: wait until it is done.
  openbox --startup "touch $WORK/openbox-ready" >"$WORK/openbox.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do
    [ -e "$WORK/openbox-ready" ] && return 0
    sleep 0.1
  done
  fail "openbox did not start"
}

# prepare_settings DIR: the folder layout the program needs, with the shipped settings.
prepare_settings() {
  mkdir -p "$1/language" "$1/color"
  cp "$SOURCE_DIR/res/settings/language/russian.ini" "$1/language/"
  cp "$SOURCE_DIR/res/settings/color/color.ini" "$1/color/"
}

# start_session: the opening of a test that connects the program to data: a private display, the
# shipped settings in the program's working folder RUN_DIR ($WORK/run), and ODBC data sources of
# the test's own ($WORK/odbc.ini), where the program writes its connections.
start_session() {
  start_display
  RUN_DIR="$WORK/run"
  prepare_settings "$RUN_DIR"
  export ODBCINI="$WORK/odbc.ini"
}

# The folder of the Access test files: the shared set beside the source folder when it is there,
# else the repository's own.
TESTDATA="$SOURCE_DIR/../shared/testdata/access"
[ -e "$TESTDATA/nwind.mdb" ] || TESTDATA="$SOURCE_DIR/tests/data/access"

# copy_test_file NAME DEST: a writable copy of the Access test file NAME at DEST.
copy_test_file() {
  cp "$TESTDATA/$1" "$2"
  chmod u+w "$2"
}

# map_access_driver MODULE: a driver list of the test's own in which the name the program connects
# with, "Microsoft Access Driver (*.mdb)", stands for the driver module MODULE.
map_access_driver() {
  mkdir -p "$WORK/odbc-system"
  printf '[Microsoft Access Driver (*.mdb)]\nDriver=%s\n' "$1" >"$WORK/odbc-system/odbcinst.ini"
  export ODBCSYSINI="$WORK/odbc-system"
}

# start_program DIR: runs the program with DIR as its working directory; sets PROGRAM_PID.
start_program() {
  (cd "$1" && exec "$QUILLMAR_BIN") >"$WORK/program.log" 2>&1 &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
}

# wait_for_window NAME: the id of a visible window whose name is exactly NAME.
wait_for_window() {
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "^$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  cat "$WORK/program.log" >&2 || true
  fail "no window named \"$1\""
}

# The leak check of a sanitizer build runs when the program ends. Now and then, on a loaded machine,
# the checker itself crashes ("Tracer caught signal 11") and ends the process with its own status:
# the program's exit status is then lost, so the test is reported as skipped (CTest's code 77),
# not passed or failed. A leak that the checker finds still fails the test.
skip_if_leak_check_broke() {
  if grep -q "LeakSanitizer has encountered a fatal error" "$WORK/program.log" 2>/dev/null; then
    grep -A3 "LeakSanitizer has encountered a fatal error" "$WORK/program.log" >&2 || true
    echo "SKIP: the leak checker failed at the program's exit, so its exit status is lost" >&2
    exit 77
  fi
}

# wait_for_exit: sets EXIT_STATUS to the program's exit status, failing if it does not end within
# 15 s. (Not to be called in a subshell: only this shell can wait for the program.)
wait_for_exit() {
  for _ in $(seq 150); do
    if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
      EXIT_STATUS=0
      wait "$PROGRAM_PID" || EXIT_STATUS=$?
      skip_if_leak_check_broke
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end"
}

# press WINDOW KEYS...: activates the window and types the keys into it.
press() {
  local window=$1
  shift
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
  sleep 0.2
  xdotool key --clearmodifiers "$@"
}

# close_unsaved WINDOW: Alt+F4, and No when the program asks to save the typed text.
close_unsaved() {
  press "$1" alt+F4
  press "$(wait_for_window "Quillmar")" alt+n
}

# install_into DESTDIR PREFIX: `cmake --install` of the build folder to PREFIX, staged under DESTDIR
# unless that is empty. The driver names an install registers go to a driver list of the test's
# own ($WORK/odbc-system/odbcinst.ini), never to the machine's.
install_into() {
  [ -n "$BUILD_DIR" ] || fail "no build folder to install from"
  mkdir -p "$WORK/odbc-system"
  touch "$WORK/odbc-system/odbcinst.ini"
  ODBCSYSINI="$WORK/odbc-system" ODBCINSTINI=odbcinst.ini DESTDIR=$1 \
    "$CMAKE" --install "$BUILD_DIR" --prefix "$2" >>"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
}
