#!/usr/bin/env bash
# What a user's machine receives: `install-test.sh tree BUILD APP_ID` installs the
# build into a temporary DESTDIR and checks every file; `install-test.sh deb BUILD
# APP_ID` makes the Debian package from the same build and checks its file list,
# its dependencies and that the unpacked tool runs.
set -euo pipefail
mode="$1"
build="$(cd "$2" && pwd)"
id="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

icon_sizes=(16 22 24 32 48 64 128 256)

# The files below PREFIX, one a line, relative to it.
expected_files() {
  printf '%s\n' bin/quenbrook bin/quenbrook-cli bin/quenbrook-suggestd \
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
    share/man/man1/quenbrook-cli.1 "share/icons/hicolor/scalable/apps/$id.svg" \
    share/doc/quenbrook/README.md
  for s in "${icon_sizes[@]}"; do echo "share/icons/hicolor/${s}x${s}/apps/$id.png"; done
}

# Checks what lies under root/prefix: the exact file list, the desktop entry,
# the metadata, the icons' pixel sizes, the manual page and a run of the tool.
check_tree() {
  local base="$1/$2"
  diff <(expected_files | sort) <(cd "$base" && find . -type f -o -type l | sed 's|^\./||' | sort) \
    || fail "the installed files differ from the expected ones (< expected, > installed)"

  local entry="$base/share/applications/$id.desktop"
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
  grep -qx "Icon=$id" "$entry" || fail "the desktop entry names another icon"
  grep -qx "Exec=quenbrook" "$entry" || fail "the desktop entry starts another program"
  # Qt's window class is the application name set by the window.
  grep -qx "StartupWMClass=Quenbrook" "$entry" || fail "the desktop entry names another window class"
  appstreamcli validate --no-net "$base/share/metainfo/$id.metainfo.xml" >/dev/null \
    || fail "appstreamcli rejects the metadata"

  python3 - "$base/share/icons/hicolor" "$id" "${icon_sizes[@]}" <<'PY' || fail "the icons are not as expected"
import struct, sys, xml.dom.minidom
theme, name, sizes = sys.argv[1], sys.argv[2], sys.argv[3:]
for s in sizes:
    data = open(f'{theme}/{s}x{s}/apps/{name}.png', 'rb').read(24)
    assert data[:8] == b'\x89PNG\r\n\x1a\n', f'{s}x{s} is not a PNG'
    assert struct.unpack('>II', data[16:24]) == (int(s), int(s)), f'{s}x{s} has another size'
svg = xml.dom.minidom.parse(f'{theme}/scalable/apps/{name}.svg').documentElement
assert svg.tagName == 'svg' and svg.getAttribute('viewBox'), 'the scalable icon is no SVG'
PY

  # The manual page explains every command and option the tool's help names.
  local page="$base/share/man/man1/quenbrook-cli.1" help
  help="$("$base/bin/quenbrook-cli" --help)" || fail "the installed quenbrook-cli --help failed"
  for command in $(grep -o '^  [a-z]\+ ' <<<"$help" | sort -u); do
    grep -qx ".B $command" "$page" || fail "the manual page does not explain the command $command"
  done
  for option in $(grep -o -- '--[a-z-]*[a-z]' <<<"$help" | sort -u); do
    grep -qF -- "${option//-/\\-}" "$page" || fail "the manual page does not explain $option"
  done
  if command -v man >/dev/null; then
    local warnings
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "the manual page does not format cleanly: $warnings"
  fi
  "$base/bin/quenbrook-cli" --version | grep -q '^quenbrook-cli [0-9]' || fail "the installed quenbrook-cli has no version"
}

case "$mode" in
  tree)
    DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local >/dev/null
    check_tree "$work/root" usr/local
    ;;
  deb)
    (cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null) || fail "cpack could not make the package"
    deb=("$work"/pkg/*.deb)
    [ -f "${deb[0]}" ] || fail "no package was made"
    # Debian packages install below /usr, never /usr/local.
    contents="$(dpkg --contents "${deb[0]}" | awk '{print $6}')"
    diff <(expected_files | sed 's|^|./usr/|' | sort) <(grep -v '/$' <<<"$contents" | sort) \
      || fail "the package's files differ from the expected ones (< expected, > packaged)"
    depends="$(dpkg-deb -f "${deb[0]}" Depends)"
    for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libcurl4 libicu72 libnettle8 ca-certificates; do
      grep -q "\b$lib\b" <<<"$depends" || fail "the package does not depend on $lib: $depends"
    done
    [ "$(dpkg-deb -f "${deb[0]}" Package)" = quenbrook ] || fail "the package has another name"
    dpkg-deb -x "${deb[0]}" "$work/root"
    check_tree "$work/root" usr
    ;;
  *) fail "mode is tree or deb" ;;
esac
echo "ok: $mode"
