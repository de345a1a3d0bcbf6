#!/bin/sh
# The Debian package: built by CPack from the build folder, its file list, the runtime
# dependencies taken from the programs' libraries, lintian without errors and the desktop
# entry inside it valid.
# usage: package.sh BUILD_DIR OUTDIR [EXPECTED_FILE...]   (files beyond the fixed list)
set -u
build=$1 out=$2
shift 2
fail=0
say() { echo "package: $*"; }
bad() { echo "package: FAIL: $*"; fail=1; }
for tool in cpack dpkg-deb lintian desktop-file-validate; do
    command -v $tool > /dev/null || { echo "package: FAIL: $tool is needed (scripts/install-deps)"; exit 1; }
done
rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; bad "cpack failed"; exit 1; }
deb=$(ls "$out"/*.deb 2> /dev/null | head -1)
[ -n "$deb" ] || { bad "no .deb written"; exit 1; }
say "built $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$out/files.txt"
expected="/usr/bin/parlimo /usr/bin/parlimo-cli
/usr/share/applications/parlimo.desktop /usr/share/mime/packages/parlimo.xml
/usr/share/man/man1/parlimo.1.gz /usr/share/man/man1/parlimo-cli.1.gz
/usr/share/doc/parlimo/copyright /usr/share/doc/parlimo/changelog.gz
/usr/share/parlimo/sample/head.obj /usr/share/parlimo/sample/take1.scene /usr/share/parlimo/sample/line1.wav
/usr/share/parlimo/sample/README /usr/share/parlimo/phone_map.txt"
for size in 16 22 24 32 48 64 128 256; do
    expected="$expected /usr/share/icons/hicolor/${size}x${size}/apps/parlimo.png"
    expected="$expected /usr/share/icons/hicolor/${size}x${size}/mimetypes/application-x-parlimo-scene.png"
done
for k in $(seq 1 50); do expected="$expected $(printf /usr/share/parlimo/sample/poses/head.%04d.obj "$k")"; done
for f in $expected "$@"; do
    grep -qx "$f" "$out/files.txt" || bad "the package lacks $f"
done
grep -v '^/usr/' "$out/files.txt" | grep -qv '^/$' && bad "files outside /usr: $(grep -v '^/usr/' "$out/files.txt" | grep -v '^/$' | head -3)"

# Dependencies from the libraries the programs link, not a hand-kept list.
depends=$(dpkg-deb -f "$deb" Depends)
say "Depends: $depends"
for lib in libsdl2-2.0-0 libgtk-3-0 libfreetype6 libc6; do
    echo "$depends" | grep -q "$lib" || bad "Depends lacks $lib"
done

dpkg-deb -x "$deb" "$out/contents"
desktop-file-validate "$out/contents/usr/share/applications/parlimo.desktop" > "$out/desktop.txt" 2>&1 ||
    { cat "$out/desktop.txt"; bad "desktop-file-validate reports errors"; }
for man in parlimo parlimo-cli; do
    zcat "$out/contents/usr/share/man/man1/$man.1.gz" | grep -q '^\.SH NAME' || bad "the manual page of $man has no NAME section"
done

# lintian refuses nothing as root but says so; its findings go to the log.
lintian --fail-on error "$deb" > "$out/lintian.txt" 2>&1; rc=$?
cat "$out/lintian.txt"
grep -q '^E: ' "$out/lintian.txt" && bad "lintian reports errors"
[ $rc -eq 0 ] || bad "lintian ended with $rc"

rm -rf "$out/contents" "$out/_CPack_Packages"
[ $fail -eq 0 ] && say "all checks passed"
exit $fail
