# Helpers for real-terminal tests: the program runs inside tmux (a private
# server per test, status line off, 80x25) and the test types into it and
# reads the screen back. Source it from a test script:
#
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"   # sets PENWRIGHT, PENWRIGHT_KEYS from $1, $2
#   tt_start "$PENWRIGHT"                      # program (and arguments) in a fresh pane
#   tt_wait_for "PENWRIGHT V1.1"               # poll the screen until the text shows
#   tt_send F1 Enter                           # tmux key names: BTab BSpace IC DC PPage NPage M-a C-Left
#   tt_send_raw $'\e[<0;10;5M'                 # bytes as they are (mouse reports, paste)
#   [[ "$(tt_cell 12 33 14)" == "PENWRIGHT V1.1" ]] || tt_fail "title misplaced"
#   tt_screen / tt_screen_colours              # capture-pane -p / -p -e
#   tt_resize 60 20
#
# The server, its temporary files and the program are cleaned up on exit.
# Nothing here sleeps blindly: waits poll the screen with a timeout and fail
# with the screen shown. A missing tmux fails the test; it never passes quietly.

set -uo pipefail

# The programs under test: the script's arguments, as ctest passes them.
PENWRIGHT="$(realpath -m -- "${1:-penwright}")"
PENWRIGHT_KEYS="$(realpath -m -- "${2:-penwright-keys}")"

# A private server, whether or not the test itself runs inside tmux.
unset TMUX TMUX_PANE

# The program works on the data files of the directory it starts in (the
# test's own), never on those of the user's data directory.
export PENWRIGHT_DIR=.
TT_NAME="pw-$$-${RANDOM}"
TT_DIR="$(mktemp -d "${TMPDIR:-/tmp}/penwright-tt.XXXXXX")"
TT_TIMEOUT="${TT_TIMEOUT:-10}"   # seconds a wait may take
TT_TARGET="$TT_NAME:0.0"

tt_cleanup() {
  tmux -L "$TT_NAME" kill-server >/dev/null 2>&1 || true
  rm -rf "$TT_DIR"
}
trap tt_cleanup EXIT

# Prints the message and the current screen, then fails the test.
tt_fail() {
  echo "FAIL: $*" >&2
  if tmux -L "$TT_NAME" has-session >/dev/null 2>&1; then
    echo "---- screen ----" >&2
    tmux -L "$TT_NAME" capture-pane -p -t "$TT_TARGET" >&2 || true
    echo "----------------" >&2
  fi
  exit 1
}

tt_require_tmux() {
  command -v tmux >/dev/null 2>&1 || { echo "FAIL: tmux is not installed (tools/ensure-packages test installs it)" >&2; exit 1; }
}

tmux_() { tmux -L "$TT_NAME" "$@"; }

# tt_start CMD [ARGS...]: runs the command in a new 80x25 pane, in TT_DIR/work
# (an empty directory); TT_TERM chooses the TERM the program sees (default
# tmux-256color), TT_LOCALE its locale (default C.UTF-8), TT_COLS and TT_ROWS
# another size.
tt_start() {
  tt_require_tmux
  tmux_ kill-server >/dev/null 2>&1 || true  # one program at a time
  mkdir -p "$TT_DIR/work"
  cat >"$TT_DIR/tmux.conf" <<'CONF'
set -g status off
set -g remain-on-exit on
set -g history-limit 0
CONF
  {
    printf 'cd %q || exit 1\n' "$TT_DIR/work"
    printf 'exec env TERM=%q LANG=%q LC_ALL=%q' "${TT_TERM:-tmux-256color}" "${TT_LOCALE:-C.UTF-8}" "${TT_LOCALE:-C.UTF-8}"
    printf ' %q' "$@"
    printf '\n'
  } >"$TT_DIR/run.sh"
  tmux_ -f "$TT_DIR/tmux.conf" new-session -d -x "${TT_COLS:-80}" -y "${TT_ROWS:-25}" -s "$TT_NAME" \
    "bash $(printf '%q' "$TT_DIR/run.sh")" \
    || tt_fail "cannot start tmux"
}

tt_send() { tmux_ send-keys -t "$TT_TARGET" "$@" || tt_fail "send-keys $*"; }
tt_send_raw() { tmux_ send-keys -t "$TT_TARGET" -l "$1" || tt_fail "send-keys -l"; }

tt_screen() { tmux_ capture-pane -p -t "$TT_TARGET"; }
tt_screen_colours() { tmux_ capture-pane -p -e -t "$TT_TARGET"; }

# tt_row N: row N (1-based) of the screen as text.
tt_row() { tt_screen | sed -n "${1}p"; }

# tt_cell ROW COL LEN: LEN characters of the screen from ROW, COL (1-based).
tt_cell() {
  local line
  line="$(tt_row "$1")"
  printf '%s' "${line:$(($2 - 1)):$3}"
}

# tt_wait_for TEXT [SECONDS]: waits until the screen shows TEXT (fixed string).
tt_wait_for() {
  local text="$1" limit="${2:-$TT_TIMEOUT}"
  local deadline=$((SECONDS + limit))
  while ((SECONDS <= deadline)); do
    tt_screen | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  tt_fail "the screen never showed: $text"
}

# tt_wait_gone TEXT [SECONDS]: waits until TEXT has left the screen.
tt_wait_gone() {
  local text="$1" limit="${2:-$TT_TIMEOUT}"
  local deadline=$((SECONDS + limit))
  while ((SECONDS <= deadline)); do
    tt_screen | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  tt_fail "the screen kept showing: $text"
}

# tt_wait_cell ROW COL TEXT [SECONDS]: waits until TEXT stands at ROW, COL.
tt_wait_cell() {
  local limit="${4:-$TT_TIMEOUT}"
  local deadline=$((SECONDS + limit))
  while ((SECONDS <= deadline)); do
    [[ "$(tt_cell "$1" "$2" "${#3}")" == "$3" ]] && return 0
    sleep 0.05
  done
  tt_fail "row $1, column $2 never showed: $3"
}

# tt_wait_exit [SECONDS]: waits until the program in the pane has ended.
tt_wait_exit() {
  local limit="${1:-$TT_TIMEOUT}"
  local deadline=$((SECONDS + limit))
  while ((SECONDS <= deadline)); do
    [[ "$(tmux_ display -p -t "$TT_TARGET" '#{pane_dead}')" == 1 ]] && return 0
    sleep 0.05
  done
  tt_fail "the program did not end"
}

# tt_flag NAME: a tmux pane flag (alternate_on, mouse_sgr_flag, cursor_flag ...).
tt_flag() { tmux_ display -p -t "$TT_TARGET" "#{$1}"; }

# tt_pid: the process id of the command in the pane.
tt_pid() { tmux_ display -p -t "$TT_TARGET" '#{pane_pid}'; }

tt_resize() { tmux_ resize-window -t "$TT_NAME" -x "$1" -y "$2" || tt_fail "resize to $1x$2"; }

# tt_record FILE: from now on, appends what the program writes to FILE.
tt_record() { tmux_ pipe-pane -O -t "$TT_TARGET" "cat >>$(printf '%q' "$1")"; }

# tt_expect_eq ACTUAL EXPECTED WHAT
tt_expect_eq() { [[ "$1" == "$2" ]] || tt_fail "$3: got '$1', expected '$2'"; }

# tt_style_at ROW COL: the colours of one cell as the terminal shows them,
# "fg=N bg=N" in SGR numbers (30-37 and 90-97, 40-47 and 100-107; 39 and 49
# are the terminal's defaults), with " bold" after it for bold cells.
# tmux's capture sends a style only where it changes, across line ends too,
# so the rows above are read for the style the row starts in.
tt_style_at() {
  local capture line row=0
  capture="$(tt_screen_colours)"
  local fg=39 bg=49 bold="" col=0 i=0 n want="$2"
  while IFS= read -r line; do
    row=$((row + 1))
    ((row > $1)) && break
    col=0 i=0 n=${#line}
  while ((i < n)); do
    if [[ "${line:i:1}" == $'\e' && "${line:i+1:1}" == "[" ]]; then
      local rest="${line:i+2}"
      local params="${rest%%[a-zA-Z]*}"
      i=$((i + 3 + ${#params}))
      local -a p
      IFS=';' read -r -a p <<<"${params:-0}"
      local k=0
      while ((k < ${#p[@]})); do
        local v="${p[k]:-0}"
        if ((v == 0)); then fg=39 bg=49 bold=""
        elif ((v == 1)); then bold=" bold"
        elif ((v == 22)); then bold=""
        elif ((v >= 30 && v <= 37)) || ((v >= 90 && v <= 97)) || ((v == 39)); then fg=$v
        elif ((v >= 40 && v <= 47)) || ((v >= 100 && v <= 107)) || ((v == 49)); then bg=$v
        elif ((v == 38 || v == 48)); then
          local c="${p[k + 2]:-0}"
          if ((v == 38)); then fg="38:$c"; else bg="48:$c"; fi
          k=$((k + 2))
        fi
        k=$((k + 1))
      done
      continue
    fi
    col=$((col + 1))
    if ((row == $1 && col == want)); then
      echo "fg=$fg bg=$bg$bold"
      return
    fi
    i=$((i + 1))
  done
  done <<<"$capture"
  echo "fg=$fg bg=$bg$bold"
}

# tt_cpu_ticks PID: user plus system clock ticks the process has used.
tt_cpu_ticks() {
  local stat
  stat="$(cat "/proc/$1/stat")" || tt_fail "no process $1"
  stat="${stat##*) }"
  local -a f
  read -r -a f <<<"$stat"
  echo $((f[11] + f[12]))
}
