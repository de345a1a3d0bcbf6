# What the end-to-end scripts of the editor share (the installed programs' run too),
# sourced by them after they set $out (the folder of screenshots), $name (the prefix of
# their messages) and fail=0.
# The window is 800 x 600 at the screen's top left; a virtual point (vx, vy) of the
# mouse mapping (1304 x 1020, y up) is the pixel (vx * 800 / 1304, 600 - vy * 600 / 1020).
# $win is the editor's window once the script has found it.

# The editor's window is found by its title, which the build passes in.
: "${PARLIMO_WINDOW_TITLE:?the test's environment names the window title}"

say() { echo "$name: $*"; }
bad() { echo "$name: FAIL: $*"; fail=1; }
need_tools() {
    for tool in "$@"; do
        command -v "$tool" > /dev/null || { echo "$name: FAIL: $tool is needed"; exit 1; }
    done
}

# need_files FOLDER FILE...: every file is there in the folder.
need_files() {
    needed_in=$1
    shift
    for f in "$@"; do
        [ -f "$needed_in/$f" ] || { echo "$name: FAIL: $needed_in/$f is missing"; exit 1; }
    done
}

px() { echo $(( ($1 * 800 + 1303) / 1304 )); }
py() { echo $(( 600 - ($1 * 600) / 1020 )); }
shoot() { import -window root -depth 8 "$out/$1.png"; }
same_region() { [ "$(convert "$1" -crop "$3" +repage rgb:- | md5sum)" = "$(convert "$2" -crop "$3" +repage rgb:- | md5sum)" ]; }
# Pixels of exactly the colour $3 ("r,g,b") in the box $2 of the screenshot $1.
pixels_of() {
    convert "$1" -crop "$2" +repage -fill "rgb(1,2,3)" -opaque "rgb($3)" \
        -fill black +opaque "rgb(1,2,3)" -fill white -opaque "rgb(1,2,3)" -format "%[fx:int(mean*w*h+0.5)]" info:
}

# Every wait below is for something to happen (a window shown or gone, the screen
# settled or changed), looked at every 0.1 to 0.3 s, with a limit of a minute or more
# that only a hung editor reaches: a loaded machine or a sanitizer build is slow.
wait_window() {   # name [seconds] -> window id
    for i in $(seq 1 $((${2:-120} * 10))); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}
wait_gone() {   # name [seconds]
    for i in $(seq 1 $((${2:-120} * 10))); do
        xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
# Waits until the editor has finished what it was doing: two screenshots alike.
settle() {
    for i in $(seq 1 200); do
        import -window root -depth 8 "$out/settle-a.png"
        sleep 0.3
        import -window root -depth 8 "$out/settle-b.png"
        cmp -s "$out/settle-a.png" "$out/settle-b.png" && { rm -f "$out"/settle-*.png; return 0; }
    done
    bad "the screen did not settle"
}
# Polls a command until it succeeds, up to the seconds given: a save of fifty files
# under load can outlast a settled screen.
wait_until() {   # seconds command...
    local until=$(( $(date +%s) + $1 )); shift
    until "$@"; do
        [ "$(date +%s)" -ge "$until" ] && return 1
        sleep 0.2
    done
}
# Press on menu k's title, move to item i, release. The window system queues the press,
# the move and the release in order; the editor takes them one by one however busy it is.
choose() {
    t=$((250 + 28 * $1))
    xdotool mousemove --window "$win" "$(px 45)" "$(py $((t + 13)))" mousedown 1 \
        mousemove --window "$win" "$(px 250)" "$(py $((t + 14 - 20 * $2)))" mouseup 1
}
# The picture of one window (the dialog), and waits on it: until two pictures in a row
# are alike, or until it no longer looks like a picture taken before.
shoot_window() { import -window "$1" -depth 8 "$2" 2> /dev/null; }
window_settled() {   # window picture-file
    shoot_window "$1" "$2"
    for i in $(seq 1 200); do
        sleep 0.1
        shoot_window "$1" "$out/window-now.png"
        cmp -s "$2" "$out/window-now.png" && return 0
        mv "$out/window-now.png" "$2"
    done
    return 1
}
window_changed() {   # window picture-file seconds
    for i in $(seq 1 $(($3 * 10))); do
        shoot_window "$1" "$out/window-now.png"
        cmp -s "$2" "$out/window-now.png" || return 0
        sleep 0.1
    done
    return 1
}
# Answer the dialog titled $1 with the path $2, as a person types it: once the dialog has
# settled, Ctrl+L, and once its location field shows, the path; Return once the field has
# finished completing it. A dialog that has not taken the keys (GTK still starting) is
# given them again, as a person would retry; the dialog has minutes in all to close.
# Like wait_gone, answering Replace when the save asks before replacing a file: a path
# typed into a save dialog here is meant to be written.
wait_gone_replacing() {   # name [seconds]
    for i in $(seq 1 $((${2:-120} * 10))); do
        xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 || return 0
        q=$(xdotool search --onlyvisible --name "Replace Files" 2> /dev/null | head -1)
        if [ -n "$q" ]; then
            xdotool windowfocus --sync "$q" 2> /dev/null
            xdotool key alt+r
            wait_gone "Replace Files" 20
        fi
        sleep 0.1
    done
    return 1
}
# Types the path into the location field of the file dialog window $1 and presses
# Return; $3, when given, names a screenshot of the typed path.
type_location() {   # window path [shot]
    xdotool windowfocus --sync "$1" 2> /dev/null
    window_settled "$1" "$out/dialog.png"
    xdotool key ctrl+l
    window_changed "$1" "$out/dialog.png" 10
    window_settled "$1" "$out/dialog.png"
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
    # The location field completes what was typed as it goes: Return once it is done.
    window_settled "$1" "$out/dialog.png"
    [ -n "${3:-}" ] && shoot "$3"
    xdotool key Return
}
answer() {
    d=$(wait_window "$1") || { bad "no dialog \"$1\""; return 1; }
    xdotool windowfocus --sync "$d" 2> /dev/null
    window_settled "$d" "$out/dialog.png"
    shoot "$3"
    for attempt in 1 2 3 4 5 6; do
        type_location "$d" "$2" "$3-typed-$attempt"
        if wait_gone_replacing "$1" 20; then
            [ $attempt -gt 1 ] && say "the dialog \"$1\" took the path at attempt $attempt"
            rm -f "$out/dialog.png" "$out/window-now.png"
            settle
            xdotool windowfocus --sync "$win" 2> /dev/null
            return 0
        fi
    done
    bad "the dialog \"$1\" did not close"
}
# Starts the editor in the current folder with its log in $out/$1.log; sets $pid, $win.
start_editor() {
    [ -x "$parlimo" ] || { bad "$parlimo is no program"; exit 1; }
    "$parlimo" > "$out/$1.log" 2>&1 & pid=$!
    win=$(wait_window "$PARLIMO_WINDOW_TITLE") || { bad "no editor window"; kill $pid 2> /dev/null; exit 1; }
    xdotool windowfocus --sync "$win"
    settle
}
# The question about unsaved changes that EXIT "Really" asks, answered Quit.
answer_quit() {
    q=$(wait_window "Unsaved Changes" 60) || { bad "EXIT Really did not ask about the unsaved changes"; return 1; }
    xdotool windowfocus --sync "$q" 2> /dev/null
    window_settled "$q" "$out/question.png"
    rm -f "$out/question.png" "$out/window-now.png"
    xdotool key alt+q
}
# EXIT "Really", and the program gone within a minute; "stop_editor unsaved" when the
# take holds changes not saved: the question comes first and is answered Quit.
stop_editor() {
    choose 0 0
    if [ "${1:-}" = unsaved ]; then
        answer_quit
    else
        # A take the run changed on the way (a failed save, a sound that moved the range)
        # is asked about too: the run is not about that question, so it answers Quit.
        for i in $(seq 1 50); do
            kill -0 $pid 2> /dev/null || break
            if xdotool search --onlyvisible --name "Unsaved Changes" > /dev/null 2>&1; then
                answer_quit
                break
            fi
            sleep 0.1
        done
    fi
    for i in $(seq 1 600); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
    if kill -0 $pid 2> /dev/null; then
        bad "EXIT Really did not end the program"
        kill $pid
    fi
    wait $pid 2> /dev/null
}
