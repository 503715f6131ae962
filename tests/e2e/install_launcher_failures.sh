#!/usr/bin/env bash
# The launcher refuses a settings folder it cannot make or fill (a file in its place, no
# permission, no home at all): one line on standard error saying why, exit status 1, the program
# not started, and nothing of the user's changed. Without write permission root is not stopped, so
# when the test runs as root those cases run as the unprivileged user nobody.
source "$(dirname "$0")/lib.sh"
install_into "$WORK/stage" /usr/local
launcher="$WORK/stage/usr/local/bin/quillmar-launch"
# A program started by mistake finds no display and fails with Qt's own words, not the launcher's.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb LC_ALL=C

unprivileged=()
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null; then
    unprivileged=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    chmod 755 "$WORK"
  else
    unprivileged=(skip)
  fi
fi

# name | who runs it (self, or unprivileged) | the one line expected on standard error.
# Each case's XDG_DATA_HOME is $WORK/<name>, prepared below.
h="$WORK/cases"
cases="file in place|self|quillmar-launch: the settings folder \"$h/file in place/quillmar\" cannot be made: a file is in its place
file as XDG_DATA_HOME|self|quillmar-launch: the settings folder \"$h/file as XDG_DATA_HOME/quillmar\" cannot be made: Not a directory
file in place of color|self|quillmar-launch: the settings folder \"$h/file in place of color/quillmar/color\" cannot be made: a file is in its place
no home|self|quillmar-launch: neither XDG_DATA_HOME nor HOME is set: no folder for the settings
no permission to create|unprivileged|quillmar-launch: the settings folder \"$h/no permission to create/quillmar\" cannot be made: Permission denied
no permission to copy|unprivileged|quillmar-launch: cannot copy the settings file \"language/russian.ini\" into \"$h/no permission to copy/quillmar\": Permission denied"

mkdir -p "$h/file in place" "$h/file in place of color/quillmar" "$h/no permission to create" \
  "$h/no permission to copy/quillmar/language" "$h/no permission to copy/quillmar/color"
echo "the user's file" >"$h/file in place/quillmar"
echo "the user's file" >"$h/file as XDG_DATA_HOME"
echo "the user's file" >"$h/file in place of color/quillmar/color"
chmod 555 "$h/no permission to create" "$h/no permission to copy/quillmar" \
  "$h/no permission to copy/quillmar/language" "$h/no permission to copy/quillmar/color"
before=$(cd "$h" && find . -printf '%p %m %s\n' | sort)

while IFS='|' read -r name who expected; do
  runner=()
  if [ "$who" = unprivileged ]; then
    runner=("${unprivileged[@]}")
    if [ "${runner[*]}" = skip ]; then
      echo "SKIP: $name: running as root without setpriv, so permissions cannot stop the launcher"
      continue
    fi
  fi
  environment=(XDG_DATA_HOME="$h/$name")
  [ "$name" = "no home" ] && environment=(-u XDG_DATA_HOME -u HOME)
  status=0
  timeout 30 "${runner[@]}" env "${environment[@]}" "$launcher" >"$WORK/out" 2>"$WORK/err" ||
    status=$?
  [ "$status" = 1 ] || fail "$name: exit status $status; stderr: $(cat "$WORK/err")"
  [ "$(cat "$WORK/err")" = "$expected" ] || fail "$name: stderr says: $(cat "$WORK/err")"
  [ ! -s "$WORK/out" ] || fail "$name: stdout says: $(cat "$WORK/out")"
  echo "ok: $name"
done <<<"$cases"

after=$(cd "$h" && find . -printf '%p %m %s\n' | sort)
[ "$after" = "$before" ] ||
  fail "the launcher changed the folders: $(diff <(echo "$before") <(echo "$after"))"
grep -qx "the user's file" "$h/file in place/quillmar" || fail "the file in place changed"
echo "PASS"
