#!/usr/bin/env bash
# Installs the build into a fresh prefix with `cmake --install` and checks that the
# installation is whole: the programs in lib/pagimo with their files, links in bin/, a
# valid menu entry and the icons; the installed pagimo starts, and the installed
# pagimo-cli finds its engine and data and recognises the sample document.
#   install_test.sh BUILD_DIR CMAKE
set -euo pipefail
build=$1
cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

app="$prefix/lib/pagimo"
for file in pagimo plix pagimo-cli ocr/tesseract; do
  [[ -f "$app/$file" && -x "$app/$file" ]] || fail "no program $app/$file"
done
for file in test.tif help.pdf ocr/tessdata/eng.traineddata twain/libpagimo-twain-dsm.so \
    twain/libpagimo-twain-select.so pagimo-pdf.so; do
  [[ -s "$app/$file" ]] || fail "no file $app/$file"
done
for program in pagimo plix pagimo-cli; do
  [[ -L "$prefix/bin/$program" ]] || fail "bin/$program is not a link"
  [[ "$(readlink -f "$prefix/bin/$program")" == "$(readlink -f "$app/$program")" ]] ||
    fail "bin/$program names $(readlink "$prefix/bin/$program")"
done
icons="$prefix/share/icons/hicolor"
for size in 16 22 24 32 48 64 128 256; do
  png="$icons/${size}x${size}/apps/pagimo.png"
  [[ "$(identify -format '%wx%h' "$png")" == "${size}x${size}" ]] || fail "icon $png"
done
[[ -s "$icons/scalable/apps/pagimo.svg" ]] || fail "no scalable icon"

entry="$prefix/share/applications/pagimo.desktop"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[[ -z "$report" ]] || fail "desktop-file-validate: $report"
grep -qxF "Exec=\"$prefix/bin/pagimo\" %f" "$entry" || fail "Exec line: $(grep ^Exec "$entry")"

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
  grep -q "^recentDocuments=string:${opened//\/\\}" "$settings" ||
    fail "pagimo $splash $argument did not open $opened: $(grep recent "$settings")"
done
text=$("$prefix/bin/pagimo-cli" ocr "$app/test.tif" --rejection 0) || fail "pagimo-cli ocr failed"
# Started through its link, pagimo-cli finds the PDF module beside itself.
"$prefix/bin/pagimo-cli" info "$app/help.pdf" >/dev/null || fail "the installed pagimo-cli reads no PDF"
grep -q "A Short History of the Printed Page" <<<"$text" || fail "sample not recognised: $text"
text=$("$prefix/bin/pagimo-cli" ocr "$app/test.tif" --rejection 0 --lang deu+eng 2>"$work/err") ||
  fail "pagimo-cli ocr --lang deu+eng failed: $(cat "$work/err")"
grep -q "Printed Page" <<<"$text" || fail "sample not recognised in deu+eng: $text"
[[ ! -s "$work/err" ]] || fail "unexpected message: $(cat "$work/err")"
"$prefix/bin/pagimo-cli" scan --list >/dev/null 2>"$work/err" ||
  fail "pagimo-cli scan --list found no source manager: $(cat "$work/err")"
echo "installation in $prefix is whole"
