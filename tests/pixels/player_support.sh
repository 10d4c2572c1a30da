# Shared by the window player's tests (sourced): a virtual X display when there is none, and a
# wait for the player's event log. The caller sets $dir, $pid and a fail() function.

# Runs the calling script again under xvfb-run when no display is set (skips without one).
need_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: no xvfb-run or xdotool"; exit 77; }
    exec xvfb-run -a -s "-screen 0 1280x900x24" "$@"
}

# Waits up to 15 s for an event log line matching $1.
await() {
    for _ in $(seq 150); do
        grep -q "$1" "$dir/events" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || fail "the player died waiting for $1"
        sleep 0.1
    done
    fail "no event matching $1"
}
