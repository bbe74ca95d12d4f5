#!/usr/bin/env bash
# A private CUPS scheduler for tests: its own configuration, socket, spool,
# logs and backend folder, all inside one directory. Nothing under /etc,
# /run or /var is touched and no network port is opened.
#
#   private_cupsd.sh start DIR        start cupsd in DIR (created); prints
#                                     CUPS_SERVER=DIR/cups.sock on success
#   private_cupsd.sh capture DIR NAME [STATE [EXIT [HOLD]]]
#                                     (re)create queue NAME whose test backend
#                                     writes each job's exact bytes to
#                                     DIR/capture/NAME-<job>; with STATE it
#                                     reports "STATE: +STATE", then holds the
#                                     job for HOLD seconds and exits with EXIT
#   private_cupsd.sh pdf DIR NAME     (re)create queue NAME with the generic
#                                     PDF driver; the PDF of each job lands in
#                                     DIR/capture/NAME-<job>
#   private_cupsd.sh stop DIR         stop that cupsd and remove DIR
#
# Afterwards export CUPS_SERVER=DIR/cups.sock for lp, lpstat and libcups.
# Exit status 77 from start means cupsd cannot run here (reason on stderr).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cmd=${1:-}
dir=${2:-}
[[ -n "$cmd" && -n "$dir" ]] || { echo "usage: $0 start|capture|pdf|stop DIR ..." >&2; exit 2; }

sbin_path() { PATH="$PATH:/usr/sbin:/sbin" command -v "$1" 2>/dev/null || true; }

server_bin=/usr/lib/cups
pdf_ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd

lpadmin_here() { CUPS_SERVER="$dir/cups.sock" "$(sbin_path lpadmin)" "$@"; }

wait_until_up() {
  local i
  for ((i = 0; i < 100; i++)); do
    if CUPS_SERVER="$dir/cups.sock" lpstat -r 2>/dev/null | grep -q 'is running'; then
      return 0
    fi
    running "$(cat "$dir/cupsd.pid")" || return 1
    sleep 0.05
  done
  return 1
}

start() {
  local cupsd
  cupsd=$(sbin_path cupsd)
  [[ -n "$cupsd" ]] || { echo "cupsd is not installed" >&2; exit 77; }
  command -v lpstat >/dev/null || { echo "lpstat (cups-client) is not installed" >&2; exit 77; }
  [[ -n "$(sbin_path lpadmin)" ]] || { echo "lpadmin (cups-client) is not installed" >&2; exit 77; }
  [[ -d "$server_bin/filter" ]] || { echo "no CUPS filters in $server_bin" >&2; exit 77; }

  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  # Filters run as the unprivileged CUPS user and must reach the spool; cupsd
  # refuses backends and filters in group- or world-writable folders.
  chmod 0755 "$dir"
  mkdir -p "$dir"/{bin/backend,spool/temp,cache,state,log,capture,ppd}
  chmod 0755 "$dir/bin" "$dir/bin/backend"
  local sub
  for sub in filter daemon driver cgi-bin monitor notifier; do
    [[ -e "$server_bin/$sub" ]] && ln -sfn "$server_bin/$sub" "$dir/bin/$sub"
  done
  # Permissions 0700: cupsd runs the backend as root (as the user when not
  # root), so it can write the capture folder without opening it to others.
  install -m 0700 "$here/capture_backend.sh" "$dir/bin/backend/penwright-capture"

  # As root, filters run as lp and administration is for root; as anyone
  # else, everything runs as that user.
  local accounts="User lp
Group lp
SystemGroup root"
  if [[ $(id -u) -ne 0 ]]; then
    accounts="User $(id -un)
SystemGroup $(id -gn)"
  fi

  cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
LogLevel info
MaxLogSize 0
ErrorPolicy stop-printer
JobRetryInterval 1
PreserveJobHistory No
PreserveJobFiles No
<Policy default>
  <Limit All>
    Order Allow,Deny
    Allow all
  </Limit>
</Policy>
CONF
  cat >"$dir/cups-files.conf" <<CONF
FileDevice Yes
Printcap $dir/state/printcap
$accounts
ServerRoot $dir
ServerBin $dir/bin
ServerKeychain $dir/ssl
StateDir $dir/state
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/spool/temp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
CONF
  # -f: stay in the foreground so the PID we record is the scheduler's own.
  "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 </dev/null &
  echo $! >"$dir/cupsd.pid"
  if ! wait_until_up; then
    echo "cupsd did not start:" >&2
    tail -n 20 "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null >&2 || true
    stop_quietly
    exit 77
  fi
  echo "CUPS_SERVER=$dir/cups.sock"
}

# Gone, or a zombie nobody has reaped yet.
running() {
  kill -0 "$1" 2>/dev/null || return 1
  [[ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]]
}

stop_quietly() {
  local pid
  if [[ -f "$dir/cupsd.pid" ]]; then
    pid=$(cat "$dir/cupsd.pid")
    kill -CONT "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    local i
    for ((i = 0; i < 100; i++)); do
      running "$pid" || break
      sleep 0.05
    done
    running "$pid" && kill -KILL "$pid" 2>/dev/null
    rm -f "$dir/cupsd.pid"
  fi
  return 0
}

stop() {
  stop_quietly
  case "$dir" in
    /*/*) rm -rf "$dir" ;;
  esac
}

# Removes a queue of that name first, so each case starts on a fresh queue.
fresh_queue() {
  lpadmin_here -x "$1" 2>/dev/null || true
}

capture() {
  local name=$1 state=${2:-} exit_code=${3:-0} hold=${4:-0}
  fresh_queue "$name"
  local uri="penwright-capture:$dir/capture/$name?state=$state&exit=$exit_code&hold=$hold"
  # A queue without a driver passes the document to the backend unchanged.
  lpadmin_here -p "$name" -v "$uri" -E 2>&1 | grep -v -i 'deprecated' >&2 || true
}

pdf() {
  local name=$1
  [[ -f "$pdf_ppd" ]] || { echo "no generic PDF driver at $pdf_ppd" >&2; exit 77; }
  fresh_queue "$name"
  lpadmin_here -p "$name" -v "penwright-capture:$dir/capture/$name?state=&exit=0&hold=0" \
    -P "$pdf_ppd" -E 2>&1 | grep -v -i deprecated >&2 || true
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  capture) shift 2; capture "$@" ;;
  pdf) shift 2; pdf "$@" ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
