# A hangup or terminate reaching the real program while the editor holds
# changed text: the text is in the rescue file, no letter file is left
# without its record, the terminal is given back, and the next Edit Letter
# offers the rescued text.
#   bash app_rescue_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
PENWRIGHT="$1"
WORK="$TT_DIR/work"

# Runs the program under a shell that reports how it ended and whether the
# terminal modes are as before.
start_wrapped() {
  TT_TERM=xterm-256color tt_start sh -c '
    ulimit -c 0
    saved=$(stty -g)
    sh -c "echo \$\$ >penwright.pid; exec \"\$0\"" "$0"
    rc=$?
    [ "$saved" = "$(stty -g)" ] && echo TTY-SAME || echo TTY-CHANGED
    echo "AFTER rc=$rc"
    sleep 600' "$PENWRIGHT"
  tt_wait_for " Recipients      Letters"
}

ended_by() {
  local signal="$1"
  tt_wait_for "AFTER rc=$((128 + $(kill -l "$signal")))"
  tt_screen | grep -qF TTY-SAME || tt_fail "SIG$signal: terminal modes not restored"
  tt_expect_eq "$(tt_flag alternate_on)" 0 "SIG$signal: alternate screen left"
}

# A fresh data directory holding the sender.
fresh_directory() {
  mkdir -p "$WORK"
  printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
}

# Letters -> Add Letter, a description, then text typed into the editor.
add_letter_and_type() {
  local description="$1" text="$2"
  tt_send l Enter
  tt_wait_for " Add Letter          Edit Letter"
  tt_send Enter
  tt_wait_for "Enter Description for this Form Letter"
  tt_send_raw "$description"; tt_send Enter
  tt_wait_for "ESC = Abort  F1 = Save"
  tt_send_raw "$text"
  tt_wait_for "$text"
}

# Letters -> Edit Letter, the only letter, its description as it is.
edit_letter_one() {
  tt_send l Enter
  tt_wait_for " Add Letter          Edit Letter"
  tt_send e Enter
  tt_wait_for "Select Letter To Edit"
  tt_send Enter
  tt_wait_for "Edit Description for this Form Letter"
  tt_send Enter
}

# A new letter, typed into and hung up on before its first save.
fresh_directory
start_wrapped
add_letter_and_type Draft "Hello there"
kill -HUP "$(cat "$WORK/penwright.pid")"
ended_by HUP
grep -qF "Hello there" "$WORK/1.sav" || tt_fail "the typed text is not in 1.sav"
[[ -e "$WORK/1.frm" ]] && tt_fail "1.frm left without an index record"
[[ -e "$WORK/letter.idx" ]] && tt_fail "letter.idx written for a letter never saved"
tt_cleanup

# A saved letter, changed and terminated: the letter keeps its text.
fresh_directory
printf '%-50s%-12s' 'Kept' '1.frm' >"$WORK/letter.idx"
printf 'old text\r\n\032' >"$WORK/1.frm"
start_wrapped
edit_letter_one
tt_wait_for "ESC = Abort  F1 = Save"
tt_send C-Home
tt_send_raw "NEW"
tt_wait_for "NEW text"
kill -TERM "$(cat "$WORK/penwright.pid")"
ended_by TERM
tt_expect_eq "$(cat -v "$WORK/1.sav")" "$(printf 'NEW text^M\n^M\n^Z')" "1.sav"
tt_expect_eq "$(cat -v "$WORK/1.frm")" "$(printf 'old text^M\n^Z')" "1.frm unchanged"

# The next Edit Letter offers it; Y edits it and F1 stores it.
start_wrapped
edit_letter_one
tt_wait_for "1.sav"
tt_send y
tt_wait_for "NEW text"
tt_send F1
tt_wait_for " Add Letter          Edit Letter"
tt_expect_eq "$(cat -v "$WORK/1.frm")" "$(printf 'NEW text^M\n^M\n^Z')" "1.frm after the rescued text was saved"
[[ -e "$WORK/1.sav" ]] && tt_fail "1.sav left after the save"
tt_cleanup

# The terminal itself goes away (the window is closed): the same rescue.
fresh_directory
start_wrapped
add_letter_and_type Closed "Window gone"
pid="$(cat "$WORK/penwright.pid")"
tmux_ kill-server
deadline=$((SECONDS + TT_TIMEOUT))
while kill -0 "$pid" 2>/dev/null; do
  ((SECONDS > deadline)) && tt_fail "the program outlived its terminal"
  sleep 0.05
done
grep -qF "Window gone" "$WORK/1.sav" || tt_fail "the typed text is not in 1.sav after the terminal closed"
[[ -e "$WORK/1.frm" ]] && tt_fail "1.frm left after the terminal closed"
echo PASS
