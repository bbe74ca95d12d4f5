# At rest the program costs nothing: after a second of quiet it is woken
# not once in five seconds, in the main menu, in a pick list and in the editor
# (the scheduler's count of times each of its threads ran, /proc/PID/task/*/schedstat).
#   bash idle_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"

mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
printf '%-50s%-12s' 'Thanks for the visit' '1.frm' >"$WORK/letter.idx"
printf 'Dear <NAME>,\r\n\r\nthank you for coming.\r\n' >"$WORK/1.frm"

# The times the program's threads were put on a CPU so far.
runs() {
  local total=0 f a b c
  for f in /proc/"$1"/task/*/schedstat; do
    read -r a b c <"$f" || continue
    total=$((total + c))
  done
  echo "$total"
}

# Quiet for a second, then no wake-up at all over five.
expect_idle() {
  sleep 1
  local before after
  before="$(runs "$PID")"
  sleep 5
  after="$(runs "$PID")"
  echo "$1: $((after - before)) wake-ups in 5 s"
  ((after - before == 0)) || tt_fail "$1: woken $((after - before)) times in 5 s of rest"
}

TT_TERM=xterm-256color tt_start "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
PID="$(tt_pid)"
expect_idle "main menu"

tt_send Right Enter   # Letters
tt_wait_for " Add Letter          Edit Letter"
tt_send Right Enter   # Edit Letter: the pick list of letters
tt_wait_for "Thanks for the visit"
expect_idle "pick list"

tt_send Enter         # its description form
tt_wait_for "Edit Description for this Form Letter"
tt_send F1            # then the editor
tt_wait_for "thank you for coming."
expect_idle "editor"
tt_send Q             # still answering at once
tt_wait_for "Q" 2
echo PASS
