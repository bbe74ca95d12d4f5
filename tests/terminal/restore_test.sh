# The terminal is given back as it was on every way out: a normal end, the
# ending signals, a crash; Ctrl+Z suspends and the screen comes back whole.
#   bash restore_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Runs the key tool under a shell that reports afterwards whether the tty
# modes are as before and how the tool ended.
start_wrapped() {
  TT_TERM=xterm-256color tt_start sh -c '
    ulimit -c 0
    echo BEFORE
    saved=$(stty -g)
    sh -c "echo \$\$ >keys.pid; exec \"\$0\"" "$0"
    rc=$?
    [ "$saved" = "$(stty -g)" ] && echo TTY-SAME || echo TTY-CHANGED
    echo "AFTER rc=$rc"
    sleep 600' "$PENWRIGHT_KEYS"
  tt_wait_for "penwright-keys:"
  tt_expect_eq "$(tt_flag alternate_on)" 1 "alternate screen while running"
}

expect_given_back() {
  local how="$1" rc="$2"
  tt_wait_for "AFTER rc=$rc"
  local screen
  screen="$(tt_screen)"
  grep -qF BEFORE <<<"$screen" || tt_fail "$how: the normal screen is not back"
  grep -qF TTY-SAME <<<"$screen" || tt_fail "$how: terminal modes not restored"
  grep -qF "penwright-keys:" <<<"$screen" && tt_fail "$how: program screen left behind"
  tt_expect_eq "$(tt_flag alternate_on)" 0 "$how: alternate screen left"
  tt_expect_eq "$(tt_flag mouse_any_flag)" 0 "$how: mouse reporting off"
  tt_expect_eq "$(tt_flag mouse_button_flag)" 0 "$how: drag reporting off"
  tt_expect_eq "$(tt_flag mouse_sgr_flag)" 0 "$how: SGR mouse off"
  tt_expect_eq "$(tt_flag cursor_flag)" 1 "$how: cursor shown"
  echo "$how: terminal given back"
}

start_wrapped
tt_send Escape
sleep 0.1
tt_send Escape
expect_given_back "normal end" 0
tt_cleanup

for signal in TERM HUP INT QUIT; do
  start_wrapped
  kill "-$signal" "$(cat "$TT_DIR/work/keys.pid")"
  expect_given_back "SIG$signal" $((128 + $(kill -l "$signal")))
  tt_cleanup
done

start_wrapped
kill -SEGV "$(cat "$TT_DIR/work/keys.pid")"
expect_given_back "crash (SIGSEGV)" 139
tt_cleanup

# Ctrl+Z in an interactive shell: the shell's screen while stopped, the
# program's screen back whole after fg.
TT_TERM=xterm-256color tt_start bash --norc --noprofile -i
tt_send "PS1='prompt> '; clear" Enter
tt_wait_for "prompt>"
tt_send "$(printf '%q' "$PENWRIGHT_KEYS")" Enter
tt_wait_for "penwright-keys:"
tt_send x
tt_wait_for "#1 scan=45 char=120"
tt_send C-z
tt_wait_for "Stopped"
tt_expect_eq "$(tt_flag alternate_on)" 0 "normal screen while suspended"
tt_expect_eq "$(tt_flag mouse_sgr_flag)" 0 "no mouse reports while suspended"
tt_send "fg" Enter
tt_wait_for "#1 scan=45 char=120"
tt_wait_for "penwright-keys:"
tt_send y
tt_wait_for "#2 scan=21 char=121"
tt_expect_eq "$(tt_flag mouse_sgr_flag)" 1 "mouse reports back after resume"
echo "Ctrl+Z: suspended and resumed"
echo PASS
