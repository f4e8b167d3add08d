#!/bin/sh
# dialog_keys.sh PROBE KEYS... - under an X server, once for each KEYS (a list
# of xdotool key names): starts the dialog probe, waits for its "Config"
# window, gives it the keyboard and types the keys. Prints what the probe
# printed, then "exit STATUS". The wait polls for as long as the probe runs:
# the caller's timeout bounds a run on a slow machine.
probe=$1
shift
# Quicker start: no accessibility bus to look for, no GL probe (the dialog draws no GL).
export NO_AT_BRIDGE=1 GDK_GL=disable
for keys in "$@"; do
  "$probe" &
  pid=$!
  window=
  while [ -z "$window" ] && kill -0 $pid 2>/dev/null; do
    sleep 0.05
    window=$(xdotool search --onlyvisible --name '^Config$' 2>/dev/null | head -n 1)
  done
  if [ -n "$window" ]; then
    xdotool windowfocus --sync "$window"
    # shellcheck disable=SC2086 # one argument per key
    xdotool key --delay 40 $keys
  else
    echo "no Config window" >&2
  fi
  wait $pid
  echo "exit $?"
done
