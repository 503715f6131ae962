#!/usr/bin/env bash
# `cmake --install` puts each file in its GNU install directory with its mode (the settings
# templates read-only) and nothing more; the desktop entry is valid and names the installed
# launcher, quoted as desktop entries want when the prefix holds reserved characters.
source "$(dirname "$0")/lib.sh"
command -v desktop-file-validate >/dev/null ||
  fail "desktop-file-validate is missing (scripts/setup installs desktop-file-utils)"

icon_size=$(identify -format '%wx%h' "$SOURCE_DIR/res/icons/128.png")
# relative path | mode | the file it must equal byte for byte ("-" when none)
expected_files="bin/quillmar|755|-
bin/quillmar-launch|755|-
lib/odbc/libquillmaraccessodbc.so|644|-
share/applications/quillmar.desktop|644|-
share/doc/quillmar/README.md|644|$SOURCE_DIR/README.md
share/icons/hicolor/$icon_size/apps/quillmar.png|644|$SOURCE_DIR/res/icons/128.png
share/quillmar/settings/color/color.ini|444|$SOURCE_DIR/res/settings/color/color.ini
share/quillmar/settings/language/russian.ini|444|$SOURCE_DIR/res/settings/language/russian.ini"

odd_prefix="$WORK/Quill mar \$HOME \`x\` \"q\" 100% ü"
# destdir | prefix | the Exec line the desktop entry must hold
cases="$WORK/stage|/usr/local|Exec=/usr/local/bin/quillmar-launch
|$odd_prefix|Exec=\"$WORK/Quill mar \\\\\$HOME \\\\\`x\\\\\` \\\\\"q\\\\\" 100%% ü/bin/quillmar-launch\""

while IFS='|' read -r destdir prefix exec_line; do
  install_into "$destdir" "$prefix"
  root="$destdir$prefix"
  installed=$(cd "$root" && find . ! -type d | sed 's|^\./||' | sort)
  [ "$installed" = "$(cut -d'|' -f1 <<<"$expected_files" | sort)" ] ||
    fail "installed under $prefix: $(tr '\n' ' ' <<<"$installed")"
  while IFS='|' read -r file mode original; do
    [ "$(stat -c %a "$root/$file")" = "$mode" ] ||
      fail "$file has mode $(stat -c %a "$root/$file"), expected $mode"
    [ "$original" = - ] || cmp -s "$original" "$root/$file" || fail "$file differs from $original"
  done <<<"$expected_files"

  entry="$root/share/applications/quillmar.desktop"
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate warns: $report"
  for line in "Type=Application" "Name=Quillmar" "Terminal=false" \
    "Categories=Development;Database;" "Icon=quillmar" "$exec_line"; do
    grep -qxF -- "$line" "$entry" || fail "the desktop entry under $prefix has no line $line"
  done
  grep -q '^Comment=.' "$entry" || fail "the desktop entry has no comment"

  # A staged install registers nothing; an install in place maps the three names to its driver.
  registered=$(ODBCSYSINI="$WORK/odbc-system" ODBCINSTINI=odbcinst.ini \
    odbcinst -q -d -n "Microsoft Access Driver (*.mdb)" 2>/dev/null | sed -n 's/^Driver=//p' || true)
  if [ -n "$destdir" ]; then
    [ -z "$registered" ] || fail "a staged install registered the driver: $registered"
  else
    for name in "Quillmar Access Driver" "Microsoft Access Driver (*.mdb)" \
      "Microsoft Access Driver (*.mdb, *.accdb)"; do
      driver=$(ODBCSYSINI="$WORK/odbc-system" ODBCINSTINI=odbcinst.ini \
        odbcinst -q -d -n "$name" | sed -n 's/^Driver=//p')
      [ "$driver" = "$prefix/lib/odbc/libquillmaraccessodbc.so" ] ||
        fail "\"$name\" is registered as \"$driver\" after installing under $prefix"
    done
  fi
done <<<"$cases"
echo "PASS"
