#!/bin/sh
# Runs a command on a virtual X display of its own: exit code 77 (skipped)
# when Xvfb is not installed, else the command's exit code.
#
# The server picks a free display number itself and writes it to a pipe once
# it accepts connections (-displayfd), so nothing here guesses a number that
# another run may take at the same time, and the command starts only when the
# server is ready, however long a busy machine makes it take. The bound only
# keeps a server that never comes up from hanging the run.
command -v Xvfb >/dev/null 2>&1 || exit 77

dir=$(mktemp -d "${TMPDIR:-/tmp}/vorn-display.XXXXXX") || exit 1
server=
finish() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap finish EXIT
trap 'exit 130' INT TERM

mkfifo "$dir/ready" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/ready" >"$dir/log" 2>&1 &
server=$!

# The number arrives on the pipe when the server is ready; a server that dies
# first closes the pipe, and the read comes back empty. A watchdog ends a wait
# that outlasts two minutes.
(
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep 120 &
    nap=$!
    wait "$nap" && kill "$server"
) >/dev/null 2>&1 &
watchdog=$!
read -r number <"$dir/ready"
kill "$watchdog" 2>/dev/null
wait "$watchdog" 2>/dev/null
case "$number" in
    '' | *[!0-9]*)
        echo "virtual-display: the X server did not start:" >&2
        cat "$dir/log" >&2
        exit 1
        ;;
esac

DISPLAY=":$number" "$@"
code=$?
exit "$code"
