# Drives the real referee window on an X display of its own: sourced by the
# build's screenshot and by the package's tests (bash).

# A virtual display that the X server numbers itself, so that several of them
# started at once never pick the same number.
start_display() {
    local pipe
    pipe=$(mktemp -u)
    mkfifo "$pipe"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$pipe" 2>/dev/null &
    display_pid=$!
    local number=
    read -r number <"$pipe" || true
    rm -f "$pipe"
    [ -n "$number" ] || { echo "the virtual X display did not start" >&2; return 1; }
    export DISPLAY=:$number
}

stop_display() {
    [ -z "${display_pid:-}" ] || kill "$display_pid" 2>/dev/null || true
}

# Waits for the referee's window to show; its id goes to standard output.
find_window() {
    timeout 60 xdotool search --sync --onlyvisible --name '^Tavlon$' | head -n 1
}

# Where the middle of a square lies in the window: the board's picture starts
# at (8, 8), its grid at 10 with cells of 52 pixels.
square_x() { echo $((8 + 10 + 26 + 52 * (($1 - 1) % 8))); }
square_y() { echo $((8 + 10 + 26 + 52 * (($1 - 1) / 8))); }

click_square() {
    xdotool mousemove --window "$1" "$(square_x "$2")" "$(square_y "$2")" click 1
}

# The colour shown in the middle of a square, as hex digits (C0C0C0 is
# White's disc, 000000 Black's, FFFFFF an empty square).
square_colour() {
    import -window "$1" png:- | convert - -format "%[hex:p{$(square_x "$2"),$(square_y "$2")}]" info:
}

# Runs a command every half second until it succeeds; false after a minute.
wait_until() {
    local tries
    for tries in $(seq 120); do
        "$@" && return 0
        sleep 0.5
    done
    return 1
}
