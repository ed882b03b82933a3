#!/usr/bin/env bash
# The Debian package as a user gets it: built by cpack from the build tree, its contents and
# dependencies listed, unpacked into a scratch root, and its programs run from there.
#   deb_package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/vantrel_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package in $work/out"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/vantrel ./usr/bin/vantrelctl ./usr/lib/libpelta.so \
            ./usr/share/vantrel/config.xml ./usr/share/vantrel/layouts/ ./usr/share/vantrel/language/ \
            ./usr/share/vantrel/font/Arial.ttf \
            ./usr/share/applications/org.vantrel.Vantrel.desktop \
            ./usr/share/metainfo/org.vantrel.Vantrel.metainfo.xml \
            ./usr/lib/udev/rules.d/60-vantrel.rules \
            ./usr/share/man/man1/vantrel.1 ./usr/share/man/man1/vantrelctl.1 \
            ./usr/share/bash-completion/completions/vantrelctl \
            ./usr/share/vantrel/skins/theme1/main_bkg.png ./usr/share/vantrel/skins/theme1/keyboard/k100.png \
            ./usr/share/icons/hicolor/scalable/apps/vantrel.svg ./usr/share/icons/hicolor/256x256/apps/vantrel.png \
            ./usr/share/doc/vantrel/copyright; do
    grep -qxF "$path" <<<"$contents" || grep -q "^${path}" <<<"$contents" || fail "the package lacks $path"
done

# Dependencies are read off the binaries, so the libraries they link must be named.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libcairo2 libpango-1.0 libhidapi-hidraw0 libsqlite3 libcurl udev; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q 'udevadm control --reload-rules' <(dpkg-deb -I "$deb" postinst) || fail "postinst does not reload udev rules"

# Installed into a scratch root, the programs start and find their data under share/vantrel.
root=$work/root
dpkg-deb -x "$deb" "$root"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$root/usr/bin/vantrel" --help | grep -q -- '--simulate' || fail "vantrel --help"
"$root/usr/bin/vantrelctl" --help | grep -q 'Commands' || fail "vantrelctl --help"
listing=$("$root/usr/bin/vantrelctl" --simulate list) || fail "vantrelctl --simulate list exited $?"
grep -q 'Vantrel K100' <<<"$listing" || fail "the unpacked vantrelctl did not read the installed models: $listing"

desktop-file-validate "$root/usr/share/applications/org.vantrel.Vantrel.desktop" || fail "desktop entry"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/org.vantrel.Vantrel.metainfo.xml" ||
    fail "AppStream metadata"
bash -n "$root/usr/share/bash-completion/completions/vantrelctl" || fail "completion script"
# Every screenshot the software centre shows is one the screenshot script makes.
shots=$(cd "$(dirname "$0")/../../docs/screenshots" 2>/dev/null && ls *.png 2>/dev/null || true)
for shot in $(grep -o 'screenshots/[a-z_-]*\.png' "$root/usr/share/metainfo/org.vantrel.Vantrel.metainfo.xml" | sed 's|.*/||'); do
    [ -z "$shots" ] || grep -qxF "$shot" <<<"$shots" || fail "the metadata shows $shot, which docs/screenshots lacks"
done
for page in vantrel vantrelctl; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l \
        "$root/usr/share/man/man1/$page.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man page $page: $warnings"
done
echo "package ok: $(basename "$deb")"
