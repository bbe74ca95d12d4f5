# A first start in an empty directory, in a real terminal: the personal-data
# form, F1 to the main menu, Quit by keyboard, and the terminal given back as
# it was (normal screen, no mouse reporting, cooked mode with echo).
#   bash app_first_start_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
PENWRIGHT="$1"
WORK="$TT_DIR/work"

TT_TERM=xterm-256color tt_start sh -c 'stty -g >stty.before; "$0"; echo "status $?"; stty -g >stty.after; exec cat' \
  "$PENWRIGHT"
tt_wait_for "Enter Your Personal Data - Press F1 to Save or ESC to Abort"
tt_expect_eq "$(tt_cell 9 15 21)" "Name (Last First)  : " "first label"
[[ -e "$WORK/user.dat" ]] && tt_fail "user.dat exists before the form was saved"

tt_send_raw "Writer Wendy"
tt_send Enter
tt_send_raw "9 Quill Lane"
tt_send F1
tt_wait_for " Recipients      Letters         Process         User            Quit"
tt_expect_eq "$(tt_cell 12 33 14)" "PENWRIGHT V1.1" "title box back under the menu"
tt_expect_eq "$(tt_cell 25 1 31)" " Add / Edit / Delete Recipients" "description of the first item"

size="$(stat -c %s "$WORK/user.dat")"
tt_expect_eq "$size" 196 "user.dat length"
tt_expect_eq "$(head -c 60 "$WORK/user.dat")" "$(printf '%-30s%-30s' 'Writer Wendy' '9 Quill Lane')" "name and street"
tt_expect_eq "$(tail -c 136 "$WORK/user.dat" | tr -d '\0' | wc -c)" 0 "fields never visited keep their zero bytes"

tt_send q Enter
tt_wait_for "status 0"
tt_expect_eq "$(tt_flag alternate_on)" 0 "back on the normal screen"
tt_expect_eq "$(tt_flag mouse_sgr_flag)" 0 "SGR mouse reporting off"
tt_expect_eq "$(tt_flag mouse_any_flag)$(tt_flag mouse_button_flag)" 00 "mouse tracking off"
tt_expect_eq "$(tt_flag cursor_flag)" 1 "cursor visible"
tt_expect_eq "$(cat "$WORK/stty.after")" "$(cat "$WORK/stty.before")" "terminal modes as they were"
# Cooked mode with echo: the line shows once as typed and once from cat.
tt_send_raw "given back"
tt_send Enter
deadline=$((SECONDS + TT_TIMEOUT))
until (($(tt_screen | grep -c "^given back$") == 2)); do
  ((SECONDS > deadline)) && tt_fail "typed line not echoed and read back"
  sleep 0.05
done
for f in recip.dat recip.idx letter.idx; do
  [[ -e "$WORK/$f" ]] && tt_fail "$f was created"
done
echo PASS
