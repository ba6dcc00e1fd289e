#!/usr/bin/env bash
# Installs the build into a fresh prefix with `cmake --install` and checks that the
# installation is whole: the programs in lib/pagimo with their files, links in bin/,
# valid menu entries, AppStream metadata and manual pages, the icons and the guide; the
# installed pagimo starts, and the installed pagimo-cli recognises the sample document
# with the system's engine and data, of which the prefix holds no copy. Then the same
# installation staged with DESTDIR, and the engine's copy installed when asked for.
# A check whose tool is missing says so and is passed over.
#   install_test.sh BUILD_DIR CMAKE
set -euo pipefail
build=$(cd "$1" && pwd)
cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"
fail() { echo "FAIL: $*" >&2; exit 1; }
have() { command -v "$1" >/dev/null || { echo "skipped: $2 ($1 is not installed)"; return 1; }; }
app_id=example.tarnvik.pagimo
plix_id=example.tarnvik.plix
system_engine=/usr/bin/tesseract

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

app="$prefix/lib/pagimo"
for file in pagimo plix pagimo-cli; do
  [[ -f "$app/$file" && -x "$app/$file" ]] || fail "no program $app/$file"
done
for file in test.tif help.pdf help-de.pdf twain/libpagimo-twain-dsm.so twain/libpagimo-twain-select.so \
    pagimo-pdf.so; do
  [[ -s "$app/$file" ]] || fail "no file $app/$file"
done
for program in pagimo plix pagimo-cli; do
  [[ -L "$prefix/bin/$program" ]] || fail "bin/$program is not a link"
  [[ "$(readlink -f "$prefix/bin/$program")" == "$(readlink -f "$app/$program")" ]] ||
    fail "bin/$program names $(readlink "$prefix/bin/$program")"
done
for guide in help.pdf help-de.pdf; do
  cmp -s "$app/$guide" "$prefix/share/doc/pagimo/$guide" || fail "no $guide in share/doc/pagimo"
done
[[ -s "$prefix/share/doc/pagimo/LICENSE" ]] || fail "no licence in share/doc/pagimo"

# No copy of the engine or its language data anywhere in the prefix.
[[ ! -e "$app/ocr" ]] || fail "the installation has its own ocr/"
copies=$(find "$prefix" -name '*.traineddata' -o -name tesseract)
[[ -z "$copies" ]] || fail "engine files in the prefix: $copies"
if [[ -f "$system_engine" ]]; then
  while IFS= read -r -d '' file; do
    ! cmp -s "$file" "$system_engine" || fail "a copy of the engine: $file"
  done < <(find "$prefix" -type f -print0)
fi

icons="$prefix/share/icons/hicolor"
for icon in pagimo pagimo-plix; do
  for size in 16 22 24 32 48 64 128 256; do
    png="$icons/${size}x${size}/apps/$icon.png"
    [[ "$(identify -format '%wx%h' "$png")" == "${size}x${size}" ]] || fail "icon $png"
  done
  [[ -s "$icons/scalable/apps/$icon.svg" ]] || fail "no scalable icon $icon"
done

# The menu entries: valid, naming the installed programs and icons that are there.
applications="$prefix/share/applications"
for entry in "$app_id|pagimo|pagimo" "$plix_id|plix|pagimo-plix"; do
  IFS='|' read -r id program icon <<<"$entry"
  file="$applications/$id.desktop"
  [[ -f "$file" ]] || fail "no menu entry $file"
  grep -qxF "Exec=\"$prefix/bin/$program\" %f" "$file" || fail "Exec line of $id: $(grep ^Exec "$file")"
  grep -qxF "Icon=$icon" "$file" || fail "Icon line of $id: $(grep ^Icon "$file")"
  if have desktop-file-validate "the check of $id.desktop"; then
    report=$(desktop-file-validate "$file" 2>&1) || fail "desktop-file-validate: $report"
    [[ -z "$report" ]] || fail "desktop-file-validate: $report"
  fi
done
grep -qxF "NoDisplay=true" "$applications/$plix_id.desktop" || fail "plix's entry shows in the menu"

# The AppStream metadata: valid, named by its id, launched by pagimo's entry.
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
[[ -f "$metainfo" ]] || fail "no metadata $metainfo"
grep -qF "<id>$app_id</id>" "$metainfo" || fail "metadata id"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "metadata names no launchable $app_id.desktop"
if have appstreamcli "the check of the AppStream metadata"; then
  report=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || fail "appstreamcli: $report"
fi

# The manual pages: rendered without a warning, each found by its name.
for page in pagimo plix pagimo-cli; do
  file="$prefix/share/man/man1/$page.1"
  [[ -s "$file" ]] || fail "no manual page $file"
  if have man "the rendering of $page.1"; then
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || fail "man -l $page.1 failed"
    [[ -z "$warnings" ]] || fail "man -l $page.1: $warnings"
  fi
  if have lexgrog "the name of $page.1"; then
    lexgrog "$file" | grep -qF "\"$page - " || fail "lexgrog $page.1: $(lexgrog "$file")"
  fi
done

# Started through the links from another folder, as a menu or a shell would.
mkdir -p "$work/temp" "$work/config"
export TEMP="$work/temp" XDG_CONFIG_HOME="$work/config" HOME="$work" OMP_THREAD_LIMIT=1
cd "$work"
QT_QPA_PLATFORM=offscreen PAGIMO_EXIT_AFTER_SHOW=1 "$prefix/bin/pagimo" nosplash ||
  fail "pagimo did not start"
# A document named on the command line is opened (and so heads the recent documents),
# after "nosplash" or alone, given relative to the start folder or as a file address.
settings="$work/config/Tarnvik/pagimo/settings.conf"
cp "$app/test.tif" "$work/first scan.tif"
cp "$app/test.tif" "$work/second.tif"
for start in "nosplash|first scan.tif|$work/first scan.tif" "|file://$work/second.tif|$work/second.tif"; do
  IFS='|' read -r splash argument opened <<<"$start"
  QT_QPA_PLATFORM=offscreen PAGIMO_EXIT_AFTER_SHOW=1 "$prefix/bin/pagimo" $splash "$argument" ||
    fail "pagimo $splash $argument did not start"
  grep -q "^recentFiles=string:${opened//\/\\}" "$settings" ||
    fail "pagimo $splash $argument did not open $opened: $(grep recent "$settings")"
done
# The system's engine, with the system's English and German data.
text=$("$prefix/bin/pagimo-cli" ocr "$app/test.tif" --rejection 0) || fail "pagimo-cli ocr failed"
grep -q "A Short History of the Printed Page" <<<"$text" || fail "sample not recognised: $text"
# Started through its link, pagimo-cli finds the PDF module beside itself.
"$prefix/bin/pagimo-cli" info "$app/help.pdf" >/dev/null || fail "the installed pagimo-cli reads no PDF"
text=$("$prefix/bin/pagimo-cli" ocr "$app/test.tif" --rejection 0 --lang deu+eng 2>"$work/err") ||
  fail "pagimo-cli ocr --lang deu+eng failed: $(cat "$work/err")"
grep -q "Printed Page" <<<"$text" || fail "sample not recognised in deu+eng: $text"
[[ ! -s "$work/err" ]] || fail "unexpected message: $(cat "$work/err")"
# Every program answers --help and --version without a display.
for program in pagimo plix pagimo-cli; do
  for option in --help --version; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" $option >"$work/out" 2>"$work/err" ||
      fail "$program $option failed: $(cat "$work/err")"
    [[ -s "$work/out" && ! -s "$work/err" ]] || fail "$program $option: $(cat "$work/out" "$work/err")"
  done
done
# pagimo-cli's German messages, from the catalogue in the prefix's share/locale.
[[ -s "$prefix/share/locale/de/LC_MESSAGES/pagimo-cli.mo" ]] || fail "no German catalogue"
if locale -a | grep -qx de_DE.utf8; then
  message=$(LANGUAGE=de LANG=de_DE.UTF-8 "$prefix/bin/pagimo-cli" info 2>&1) && fail "info without a file passed"
  [[ "$message" == "pagimo-cli info: info erwartet genau eine Datei (siehe pagimo-cli --help)" ]] ||
    fail "the installed pagimo-cli in German: $message"
else
  echo "skipped: the German messages (no de_DE.UTF-8 locale)"
fi
"$prefix/bin/pagimo-cli" scan --list >/dev/null 2>"$work/err" ||
  fail "pagimo-cli scan --list found no source manager: $(cat "$work/err")"

# Staged as a package is built: every file below DESTDIR, naming the final prefix.
stage="$work/stage"
final="/opt/pagimo-install-test-$$"
DESTDIR="$stage" "$cmake" --install "$build" --prefix "$final" >/dev/null
[[ ! -e "$final" ]] || fail "DESTDIR install wrote into $final"
staged="$stage$final"
[[ -x "$staged/lib/pagimo/pagimo-cli" && -s "$staged/share/doc/pagimo/help.pdf" ]] ||
  fail "DESTDIR install is not whole"
[[ "$(readlink "$staged/bin/pagimo-cli")" == "../lib/pagimo/pagimo-cli" ]] ||
  fail "staged link names $(readlink "$staged/bin/pagimo-cli")"
grep -qxF "Exec=\"$final/bin/pagimo\" %f" "$staged/share/applications/$app_id.desktop" ||
  fail "staged Exec line: $(grep ^Exec "$staged/share/applications/$app_id.desktop")"
[[ ! -e "$staged/lib/pagimo/ocr" ]] || fail "the staged installation has its own ocr/"

# For a prefix whose system has no engine: the copy, asked for, is installed and used.
"$cmake" --install "$build" --prefix "$prefix" --component engine >/dev/null
[[ -x "$app/ocr/tesseract" && -s "$app/ocr/tessdata/eng.traineddata" ]] || fail "no engine copy"
text=$("$prefix/bin/pagimo-cli" ocr "$app/test.tif" --rejection 0) || fail "ocr with the copy failed"
grep -q "A Short History of the Printed Page" <<<"$text" || fail "sample not recognised by the copy"
echo "installation in $prefix is whole"
