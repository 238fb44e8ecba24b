#!/usr/bin/env bash
# Smoke test of the real window: starts Quenbrook on a virtual display, types a seed and
# presses Enter to harvest from the offline suggestion service, sees the progress display
# during the run, stops the run, closes the
# window with its "Close" button and checks that both list files, the keyword history and
# the window placement were written; then starts it once more to see the results again,
# and checks that a second copy and a harvest of quenbrook-cli leave that window alone.
# Screenshots for review go to BUILD/smoke/.
#   tests/app/window-smoke-test.sh [BUILD]
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
if [ -z "${QB_SMOKE_IN_XVFB:-}" ]; then
    exec env QB_SMOKE_IN_XVFB=1 xvfb-run -a -s '-screen 0 1280x800x24' "$0" "$build"
fi

shots="$build/smoke"
mkdir -p "$shots"
home="$(mktemp -d)"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
cli="$build/tools/quenbrook-cli"

suggestd_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$suggestd_pid" ] && kill "$suggestd_pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

fail() {
    echo "window smoke test: FAILED: $*" >&2
    exit 1
}

# The offline suggestion service prints its port as its first line.
"$build/tools/quenbrook-suggestd" --port 0 > "$home/suggestd.out" 2> "$home/suggestd.err" &
suggestd_pid=$!
for _ in $(seq 50); do
    [ -s "$home/suggestd.out" ] && break
    sleep 0.1
done
port="$(head -n 1 "$home/suggestd.out")"
[ -n "$port" ] || fail "the offline suggestion service did not start"
"$cli" config Settings "Google Suggest Host" "127.0.0.1:$port" > /dev/null
"$cli" config Settings "Bing Suggest Host" "127.0.0.1:$port" > /dev/null
# All six sources, asked over http from the service: the first start must show them readably.
for source in DuckDuckGo YouTube Amazon Wikipedia; do
    "$cli" config Settings "$source Suggest Host" "http://127.0.0.1:$port" > /dev/null
done
"$cli" config Settings Sources "Google,Bing,DuckDuckGo,YouTube,Amazon,Wikipedia" > /dev/null

start_window() {
    "$build/app/quenbrook" 2> "$home/quenbrook.err" &
    app_pid=$!
    wid=""
    for _ in $(seq 100); do
        wid="$(xdotool search --onlyvisible --name '^Quenbrook$' 2> /dev/null | head -n 1 || true)"
        [ -n "$wid" ] && break
        kill -0 "$app_pid" 2> /dev/null || fail "the program ended at start: $(cat "$home/quenbrook.err")"
        sleep 0.1
    done
    [ -n "$wid" ] || fail "no window appeared"
    sleep 0.5
    xdotool windowfocus --sync "$wid" 2> /dev/null || true
}

# The window's template size in pixels (379 x 313 dialog units): its minimum size.
template_size() {
    read -r min_w min_h < <(xprop -id "$wid" WM_NORMAL_HINTS \
        | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
    [ -n "$min_w" ] || fail "the window gives no minimum size"
}

# Clicks the button whose template rectangle starts at dialog units x,y (75 x 17); the buttons
# clicked keep their distance to the window's right and bottom edges.
click_button() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    template_size
    xdotool mousemove --sync $((X + WIDTH - min_w + min_w * (2 * $1 + 75) / 758)) \
        $((Y + HEIGHT - min_h + min_h * (2 * $2 + 17) / 626)) click 1
}

close_window() {
    click_button 293 277
    for _ in $(seq 150); do
        kill -0 "$app_pid" 2> /dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2> /dev/null; then
        fail "the window did not close within 15 s"
    fi
    wait "$app_pid" || fail "the program ended with an error: $(cat "$home/quenbrook.err")"
    app_pid=""
}

start_window
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "${WIDTH}x$HEIGHT" = 1100x720 ] || fail "the first start opened at ${WIDTH}x$HEIGHT, not 1100x720"
xdotool type --delay 40 "red shoes"
xdotool key Return
sleep 8
import -window "$wid" "$shots/window-during-run.png"
import -window "$wid" "$shots/window-six-sources-first-start.png"
xdotool key Escape      # stops the run; the window stays
sleep 4.5               # the timer's next idle ticks enable "Sort" and sort the results
import -window "$wid" "$shots/window-after-run.png"
xdotool search --onlyvisible --name '^Quenbrook$' > /dev/null || fail "Escape closed the window"
# The progress bar beside the counter (dialog units 163,78 118 x 13) shows during the run
# only: that strip of the two screenshots must differ.
eval "$(xdotool getwindowgeometry --shell "$wid")"
template_size
strip="$((min_w * 118 / 379 + WIDTH - min_w))x$((min_h * 13 / 313))+$((min_w * 163 / 379))+$((min_h * 78 / 313))"
convert "$shots/window-during-run.png" -crop "$strip" +repage "$home/progress-during.png"
convert "$shots/window-after-run.png" -crop "$strip" +repage "$home/progress-after.png"
changed="$(compare -metric AE "$home/progress-during.png" "$home/progress-after.png" null: 2>&1 || true)"
[ "${changed%% *}" != "0" ] || fail "no progress display during the run (see $shots/window-during-run.png)"
close_window

data="$(find "$XDG_DATA_HOME" -name kwsuggestions.bin -printf '%h' -quit 2> /dev/null || true)"
[ -n "$data" ] || fail "kwsuggestions.bin was not written"
[ -s "$data/kwsuggestions.bin" ] || fail "kwsuggestions.bin is empty"
[ -f "$data/mykeywords.bin" ] || fail "mykeywords.bin was not written"
shown="$("$cli" show)" || fail "quenbrook-cli could not read the saved results"
grep -q "red shoes" <<< "$shown" || fail "the saved results hold no \"red shoes\" row"
[ "$("$cli" config "Base keywords" 1)" = "red shoes" ] || fail "the seed is not in the keyword history"
grep -q WindowPlacement "$XDG_CONFIG_HOME"/*/Quenbrook.conf || fail "the window placement was not saved"

# The next start shows the stored results again; the about box opens and closes.
start_window
sleep 2.5
import -window "$wid" "$shots/window-second-start.png"

# One window per data folder: a second start brings this one to the front and ends,
# and a harvest of quenbrook-cli is refused, naming the window's process.
timeout 20 "$build/app/quenbrook" 2> "$home/second.err" || fail "a second start did not end cleanly: $(cat "$home/second.err")"
[ "$(xdotool search --onlyvisible --name '^Quenbrook$' | wc -l)" = 1 ] || fail "a second window opened"
if "$cli" harvest "red shoes" > /dev/null 2> "$home/cli.err"; then
    fail "quenbrook-cli harvested while the window ran"
fi
grep -q "(process $app_pid)" "$home/cli.err" || fail "the refusal does not name the window: $(cat "$home/cli.err")"
click_button 293 239
about=""
for _ in $(seq 50); do
    about="$(xdotool search --onlyvisible --name '^About$' 2> /dev/null | head -n 1 || true)"
    [ -n "$about" ] && break
    sleep 0.1
done
[ -n "$about" ] || fail "\"About\" opened no about box"
sleep 0.5
import -window "$about" "$shots/about-box.png"
xdotool windowfocus --sync "$about" 2> /dev/null || true
xdotool key Return
sleep 0.5
close_window

echo "window smoke test: screenshots in $shots"
echo "smoke: 1 passed, 0 failed"
