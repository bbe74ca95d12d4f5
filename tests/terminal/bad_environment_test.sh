# A bad environment gets one clear line on stderr and exit status 1, and the
# terminal is not touched: standard input or output not a terminal, an
# unknown or missing TERM, a terminal that cannot place the cursor.
#   bash bad_environment_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

TT_TERM=xterm-256color tt_start sh -c '
  while [ ! -e go ]; do sleep 0.05; done
  saved=$(stty -g)
  "$0" </dev/null 2>err1; echo "rc1=$?"
  "$0" >out2 2>err2; echo "rc2=$?"
  TERM=no-such-terminal "$0" 2>err3; echo "rc3=$?"
  env -u TERM "$0" 2>err4; echo "rc4=$?"
  TERM=dumb "$0" 2>err5; echo "rc5=$?"
  [ "$saved" = "$(stty -g)" ] && echo TTY-SAME || echo TTY-CHANGED
  echo DONE
  sleep 600' "$PENWRIGHT"
tt_record "$TT_DIR/written"
sleep 0.2
touch "$TT_DIR/work/go"
tt_wait_for DONE

expected=$'rc1=1\nrc2=1\nrc3=1\nrc4=1\nrc5=1\nTTY-SAME\nDONE'
tt_expect_eq "$(tt_screen | sed -n 1,7p)" "$expected" "the screen shows only the shell's lines"
tt_expect_eq "$(tt_flag alternate_on)" 0 "alternate screen never entered"
grep -q $'\e' "$TT_DIR/written" && tt_fail "escape sequences were written to the terminal: $(cat -v "$TT_DIR/written")"

check_message() {
  local file="$TT_DIR/work/$1" want="$2"
  [[ "$(wc -l <"$file")" -eq 1 ]] || tt_fail "$1: not one line: $(cat "$file")"
  grep -qF -- "$want" "$file" || tt_fail "$1: '$(cat "$file")' does not say '$want'"
}
check_message err1 "penwright: standard input is not a terminal"
check_message err2 "penwright: standard output is not a terminal"
check_message err3 'penwright: unknown terminal type "no-such-terminal"'
check_message err4 "penwright: TERM is not set"
check_message err5 'penwright: the terminal type "dumb" cannot place the cursor'
[[ -s "$TT_DIR/work/out2" ]] && tt_fail "something was written to the redirected output"
echo PASS
