#!/bin/sh
# Test backend: writes each job's exact bytes to a file, and can report a
# printer condition. Its device URI says what to do:
#   penwright-capture:/capture/prefix?state=REASON&exit=N&hold=S
# Each job lands in /capture/prefix-<job id>. With a REASON it reports
# "STATE: +REASON", holds the job S seconds, then exits with N (4 stops
# the queue).
if [ $# -eq 0 ]; then
  echo 'direct penwright-capture "Unknown" "Penwright test capture"'
  exit 0
fi
uri=${DEVICE_URI#penwright-capture:}
prefix=${uri%%\?*}
query=${uri#*\?}
state= exit_code=0 hold=0
old_ifs=$IFS
IFS='&'
for pair in $query; do
  case "$pair" in
    state=*) state=${pair#state=} ;;
    exit=*) exit_code=${pair#exit=} ;;
    hold=*) hold=${pair#hold=} ;;
  esac
done
IFS=$old_ifs
if [ $# -ge 6 ]; then
  cat "$6" >"$prefix-$1.part"
else
  cat >"$prefix-$1.part"
fi
chmod 0644 "$prefix-$1.part"
mv "$prefix-$1.part" "$prefix-$1"
if [ -n "$state" ]; then
  echo "STATE: +$state" >&2
  sleep "$hold"
fi
exit "$exit_code"
