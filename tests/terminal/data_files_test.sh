# Data files that are not regular files, in a real terminal: a user.dat that
# is a FIFO and a letter file linked to the terminal are reported by name
# instead of freezing the screen, and SIGTERM or SIGHUP then ends the program
# within a second with the terminal given back.
#   bash data_files_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
PENWRIGHT="$1"
WORK="$TT_DIR/work"

# Runs penwright under a shell that says afterwards how it ended and whether
# the terminal modes are as before.
start_wrapped() {
  TT_TERM=xterm-256color tt_start sh -c '
    saved=$(stty -g)
    sh -c "echo \$\$ >pw.pid; exec \"\$0\"" "$0"
    rc=$?
    [ "$saved" = "$(stty -g)" ] && echo TTY-SAME || echo TTY-CHANGED
    echo "AFTER rc=$rc"
    exec cat' "$PENWRIGHT"
}

now_ms() { date +%s%3N; }

# Sends the signal and checks the program ended by it within a second.
end_by() {
  local signal="$1" started ended
  started="$(now_ms)"
  kill "-$signal" "$(cat "$WORK/pw.pid")"
  tt_wait_for "AFTER rc=$((128 + $(kill -l "$signal")))" 5
  ended="$(now_ms)"
  ((ended - started <= 1000)) || tt_fail "SIG$signal took $((ended - started)) ms"
  tt_screen | grep -qF TTY-SAME || tt_fail "SIG$signal: terminal modes not given back"
  tt_expect_eq "$(tt_flag alternate_on)" 0 "SIG$signal: alternate screen left"
  tt_expect_eq "$(tt_flag mouse_sgr_flag)" 0 "SIG$signal: mouse reporting off"
  echo "SIG$signal: ended in $((ended - started)) ms"
}

mkdir -p "$WORK"
mkfifo "$WORK/user.dat"
start_wrapped
tt_wait_for "File error: user.dat"
tt_wait_for "not a regular file"
tt_send Enter
tt_wait_for " Recipients      Letters         Process         User            Quit"
end_by TERM
[[ -p "$WORK/user.dat" ]] || tt_fail "user.dat is no longer the FIFO it was"
tt_cleanup

mkdir -p "$WORK"
printf '%-196s' "Writer Wendy" >"$WORK/user.dat"
printf '%-50s%-12s' "Linked letter" "1.frm" >"$WORK/letter.idx"
ln -s /dev/tty "$WORK/1.frm"
start_wrapped
tt_wait_for " Recipients      Letters         Process         User            Quit"
tt_send l Enter e Enter
tt_wait_for "Select Letter To Edit"
tt_send Enter
tt_wait_for "Description :"
tt_send Enter
tt_wait_for "File error: 1.frm"
tt_wait_for "not a regular file"
tt_send Enter
tt_wait_gone "File error: 1.frm"
end_by HUP
[[ -L "$WORK/1.frm" ]] || tt_fail "1.frm is no longer the link it was"
echo PASS
