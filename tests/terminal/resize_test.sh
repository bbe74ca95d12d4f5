# A terminal smaller than 80x25 shows only a notice; growing back shows the
# screen as the program left it, and nothing typed meanwhile is lost.
#   bash resize_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

TT_TERM=xterm-256color tt_start "$PENWRIGHT_KEYS"
tt_wait_for "penwright-keys:"
tt_send a
tt_wait_for "#1 scan=30 char=97"

tt_resize 60 20
tt_wait_for "need 80x25, have 60x20"
screen="$(tt_screen)"
tt_expect_eq "$(sed -n 1p <<<"$screen")" "need 80x25, have 60x20" "the notice on the first row"
[[ -z "$(sed -n '2,$p' <<<"$screen" | tr -d ' \n')" ]] || tt_fail "more than the notice on a small terminal"
tt_send b   # typed while the screen is too small
sleep 0.2
tt_screen | grep -qF "scan=" && tt_fail "a partial screen on a small terminal"

tt_resize 79 25
tt_wait_for "need 80x25, have 79x25"

tt_resize 80 25
tt_wait_for "#2 scan=48 char=98"
tt_wait_for "#1 scan=30 char=97"
tt_wait_for "penwright-keys:"
tt_expect_eq "$(tt_cell 1 2 15)" "penwright-keys:" "title row back in place"

# A larger terminal shows the screen at the top left.
tt_resize 100 30
tt_wait_gone "need 80x25"
tt_expect_eq "$(tt_cell 1 2 15)" "penwright-keys:" "top left on a large terminal"
tt_send c
tt_wait_for "#3 scan=46 char=99"
echo PASS
