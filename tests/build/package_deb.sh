#!/usr/bin/env bash
# The Debian package, built with cpack from this build and checked without installing it:
# its file list and control data (dpkg-deb -c/-I), the programs unpacked from it (a first
# start copies the delivered database into the person's home and never over one), its
# manual pages (man -l), menu entry and metadata, kehu-cli's completion, and lintian: no
# error, and every warning kept is listed with its reason in docs/packaging.md.
# Usage: package_deb.sh CPACK BUILD_DIR VERSION SOURCE_DIR
set -u
export LC_ALL=C.UTF-8
cpack=$1
build=$2
version=$3
source=$4
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
pass() { echo "PASS $*"; }

# --- build
deb=$work/out/kehu_${version}_amd64.deb
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL cpack could not build the package"
  exit 1
fi
[ -f "$deb" ] && pass "cpack builds $(basename "$deb")" || { ls "$work/out"; echo "FAIL no $(basename "$deb")"; exit 1; }

# --- contents: dpkg-deb -c lists "./usr/…" paths, links as "path -> target"
dpkg-deb -c "$deb" | awk '{ path = $6; for (i = 7; i <= NF; i++) path = path " " $i; print substr($1, 1, 1) " " path }' \
  | sed 's|^\(.\) \./|\1 /|' >"$work/contents"
has() { grep -qxF -- "$1" "$work/contents"; }
expected=(
  "- /usr/lib/kehu/kehu" "- /usr/lib/kehu/kehu-cli"
  "l /usr/bin/kehu -> ../lib/kehu/kehu" "l /usr/bin/kehu-cli -> ../lib/kehu/kehu-cli"
  "- /usr/share/kehu/DataBase/Custom_delivered.mdb"
  "- /usr/share/kehu/IMG/Login.jpg" "- /usr/share/kehu/IMG/Splash.bmp"
  "- /usr/share/kehu/Reports/fr_Envelop.frf" "- /usr/share/kehu/Reports/fr_Label.frf"
  "- /usr/share/kehu/Reports/fr_CustBasic.frf" "- /usr/share/kehu/Reports/fr_Bills.frf"
  "- /usr/share/applications/kehu.desktop" "- /usr/share/metainfo/cn.kehu.kehu.metainfo.xml"
  "- /usr/share/icons/hicolor/scalable/apps/kehu.svg"
  "- /usr/share/man/man1/kehu.1.gz" "- /usr/share/man/man1/kehu-cli.1.gz"
  "- /usr/share/bash-completion/completions/kehu-cli"
  "- /usr/share/doc/kehu/copyright" "- /usr/share/doc/kehu/changelog.gz"
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("- /usr/share/icons/hicolor/${size}x${size}/apps/kehu.png")
done
missing=0
for entry in "${expected[@]}"; do
  has "$entry" || { fail "the package lacks: $entry"; missing=1; }
done
[ $missing = 0 ] && pass "the package holds the programs, delivered files, desktop files, manual pages and completion"
# Nothing beside what is listed: no database in use, no settings, nothing outside /usr.
grep -v '^d ' "$work/contents" | while read -r kind path; do
  found=0
  for entry in "${expected[@]}"; do [ "$entry" = "$kind $path" ] && found=1; done
  [ $found = 1 ] || echo "$kind $path"
done >"$work/unexpected"
[ -s "$work/unexpected" ] && fail "files nobody expects in the package: $(tr '\n' ' ' <"$work/unexpected")" \
  || pass "no other file (no Custom.mdb, no Config.ini)"
grep -v '^. /usr/' "$work/contents" | grep -v '^d /$' >"$work/outside"
[ -s "$work/outside" ] && fail "paths outside /usr: $(cat "$work/outside")" || pass "everything under /usr"
dpkg-deb -c "$deb" | awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x|lrwxrwxrwx)$/ || $2 != "root/root"' >"$work/modes"
[ -s "$work/modes" ] && fail "files with unusual modes or owners: $(cat "$work/modes")" \
  || pass "folders 755, files 644 or 755, owned by root"

# --- control data
dpkg-deb -f "$deb" >"$work/control"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kehu ] && [ "$(field Version)" = "$version" ] && [ "$(field Architecture)" = amd64 ] \
  && pass "Package kehu, Version $version, Architecture amd64" || { cat "$work/control"; fail "wrong package name, version or architecture"; }
depends=$(field Depends)
# What the programs link (dpkg-shlibdeps) and what they load or read at run time.
for package in libqt6widgets6 libqt6printsupport6 libqt6charts6 libqt6gui6 libqt6core6 libqt6network6 \
    libqt6keychain1 libsqlcipher0 'libxlsxwriter[0-9]+' libfreexl1 libzip4 libpq5 libc6 'libstdc\+\+6' \
    libqt6svg6 qt6-translations-l10n fonts-noto-cjk fonts-wqy-zenhei; do
  echo "$depends" | grep -qE "(^|, )$package( \(|,|$)" || fail "Depends lacks $package: $depends"
done
echo "$depends" | grep -q 'libqt6widgets6 (>=' && pass "Depends from dpkg-shlibdeps with versions, and the fonts and translations" \
  || fail "Depends was not made by dpkg-shlibdeps: $depends"
dpkg-deb -I "$deb" >"$work/info"
grep -q '^ Description: customer management system' "$work/info" && grep -q '^ Maintainer: ' "$work/info" \
  && pass "description and maintainer" || fail "no description or maintainer: $(cat "$work/info")"

# --- the programs as unpacked from the package, run by a person with an empty home
root=$work/root
dpkg-deb -x "$deb" "$root"
home=$work/home
mkdir -p "$home"
cli() { env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen "$root/usr/lib/kehu/kehu-cli" "$@"; }
personal=$home/.local/share/kehu/DataBase/Custom.mdb
cli sql "select UserName from admin where UserName='Admin'" >"$work/first.out" 2>&1
grep -qx Admin "$work/first.out" && [ -f "$personal" ] \
  && pass "the first use copies the delivered database to ~/.local/share/kehu" \
  || fail "no database in the person's home: $(cat "$work/first.out")"
[ "$(stat -c %a "$personal" 2>/dev/null)" = 600 ] && pass "the person's database is theirs alone (600)" \
  || fail "the person's database has mode $(stat -c %a "$personal" 2>/dev/null)"
cli sql "insert into custom (CustCode, Company, Address) values ('990001', '安装包测试公司', '北京')" >/dev/null 2>&1
cli sql "select Company from custom where CustCode='990001'" 2>&1 | grep -q '安装包测试公司' \
  && pass "a later use finds the same database, the customer kept" || fail "the customer added is gone"
cli print label --all --pdf "$work/labels.pdf" >"$work/print.out" 2>&1 && [ -s "$work/labels.pdf" ] \
  && pass "kehu-cli prints with the delivered templates" || fail "printing failed: $(cat "$work/print.out")"
[ -z "$(find "$root" -newer "$deb" -path '*/usr/*' ! -type d)" ] && pass "nothing was written among the program's files" \
  || fail "files written among the program's files: $(find "$root" -newer "$deb" -path '*/usr/*' ! -type d)"
other=$work/elsewhere
env XDG_DATA_HOME="$other" HOME="$home" "$root/usr/lib/kehu/kehu-cli" sql "select count(*) from custom where CustCode='990001'" \
  >"$work/xdg.out" 2>&1
[ -f "$other/kehu/DataBase/Custom.mdb" ] && grep -qx 0 <(tail -1 "$work/xdg.out") \
  && pass "XDG_DATA_HOME moves the person's database" || fail "XDG_DATA_HOME not followed: $(cat "$work/xdg.out")"

# --- manual pages
if command -v man >/dev/null; then
  for page in kehu kehu-cli; do
    MANWIDTH=100 man --warnings=w -l "$root/usr/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/$page.err"
    grep -q '^NAME' "$work/$page.txt" && grep -q '^SYNOPSIS' "$work/$page.txt" && ! grep -qi 'error' "$work/$page.err" \
      && pass "man -l renders $page(1)" || fail "$page(1) does not render: $(cat "$work/$page.err")"
  done
  grep -q 'kehu-cli backup FOLDER' "$work/kehu-cli.txt" && ! grep -q 'build/bin/kehu-cli' "$work/kehu-cli.txt" \
    && pass "kehu-cli(1) carries the README's commands under their installed name" || fail "kehu-cli(1) lacks the README's commands"
  grep -q 'XDG_DATA_HOME/kehu/DataBase/Custom.mdb' "$work/kehu.txt" && pass "kehu(1) says where the files live" \
    || fail "kehu(1) lacks the README's file places"
fi

# --- menu entry and metadata
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/kehu.desktop" >"$work/desktop.out" 2>&1 \
    && pass "desktop-file-validate accepts the menu entry" || fail "menu entry: $(cat "$work/desktop.out")"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/cn.kehu.kehu.metainfo.xml" >"$work/appstream.out" 2>&1 \
    && pass "appstreamcli validate accepts the metadata" || fail "metadata: $(cat "$work/appstream.out")"
fi

# --- completion: what bash offers after each word (bash-completion's helpers stood in)
complete_words() {
  bash -c '
    _init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; }
    _filedir() { COMPREPLY=(FILE); }
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kehu_cli
    echo "${COMPREPLY[*]}"' _ "$root/usr/share/bash-completion/completions/kehu-cli" kehu-cli "$@"
}
completion_case() {
  local want=$1; shift
  local got
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || fail "completion of '$*': '$got', expected '$want'"
}
before=$failures
completion_case "print" pr
completion_case "envelope label custbasic bill list" print ""
completion_case "--db --title --pdf --replace" print list "select 1" --
completion_case "--customers --contacts" print label --c
completion_case "main all" print label --all --contacts ""
completion_case "default saved" import a.xlsx --mapping ""
completion_case "FILE" import ""
completion_case "--db --mapping --no-add-date" import a.xlsx --
completion_case "FILE" --db ""
completion_case "server-init" ser
[ $failures = "$before" ] && pass "bash completion of commands, options and their values"

# --- lintian: no error; each warning kept is listed in docs/packaging.md
if command -v lintian >/dev/null; then
  lintian --allow-root "$deb" >"$work/lintian.out" 2>&1
  grep -q '^E: ' "$work/lintian.out" && fail "lintian reports errors: $(grep '^E: ' "$work/lintian.out")" \
    || pass "lintian reports no error"
  for tag in $(sed -n 's/^W: kehu[^:]*: \([a-z0-9-]*\).*/\1/p' "$work/lintian.out" | sort -u); do
    grep -q "\`$tag\`" "$source/docs/packaging.md" || fail "lintian warning $tag is not explained in docs/packaging.md: $(grep "W: .*$tag" "$work/lintian.out")"
  done
  cat "$work/lintian.out"
else
  echo "lintian not installed: not run (scripts/setup.sh installs it)"
fi

echo "$failures failure(s)"
exit $failures
