#!/bin/sh
# The desktop entry and the scene MIME type, installed into a temporary XDG data folder:
# the entry is valid, a scene file is told apart by the new type once the type is known
# (and not before), other files are not claimed, and the editor is the type's handler.
# usage: desktop_files.sh PACKAGING_DIR SCENE_FILE OBJ_FILE OUTDIR
set -u
src=$1 scene=$2 obj=$3 out=$4
fail=0
say() { echo "desktop: $*"; }
bad() { echo "desktop: FAIL: $*"; fail=1; }
for tool in desktop-file-validate update-mime-database update-desktop-database xdg-mime gio; do
    command -v $tool > /dev/null || { echo "desktop: FAIL: $tool is needed (scripts/install-deps)"; exit 1; }
done
rm -rf "$out"
mkdir -p "$out/share/mime/packages" "$out/share/applications" "$out/config"
desktop-file-validate "$src/parlimo.desktop" || bad "desktop-file-validate reports errors"

# xdg-mime asks GIO on a GNOME desktop; the user's own folders are the temporary ones.
export XDG_DATA_HOME="$out/share" XDG_CONFIG_HOME="$out/config" XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME
before=$(xdg-mime query filetype "$scene")
say "$(basename "$scene") before: $before"
[ "$before" != application/x-parlimo-scene ] || bad "the type is known before it is installed"

cp "$src/parlimo-mime.xml" "$out/share/mime/packages/parlimo.xml"
update-mime-database "$out/share/mime" || bad "update-mime-database failed"
after=$(xdg-mime query filetype "$scene")
say "$(basename "$scene") after: $after"
[ "$after" = application/x-parlimo-scene ] || bad "xdg-mime says $after for the scene"
other=$(xdg-mime query filetype "$obj")
[ "$other" != application/x-parlimo-scene ] || bad "an OBJ model is taken for a scene"

cp "$src/parlimo.desktop" "$out/share/applications/parlimo.desktop"
update-desktop-database "$out/share/applications" || bad "update-desktop-database failed"
handler=$(xdg-mime query default application/x-parlimo-scene)
say "handler: $handler"
[ "$handler" = parlimo.desktop ] || bad "the handler of scenes is \"$handler\", not parlimo.desktop"

[ $fail -eq 0 ] && say "all checks passed"
exit $fail
