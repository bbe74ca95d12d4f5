# A terminal smaller than 80x24 shows only a notice and acts on no key typed
# meanwhile; growing back shows the screen as the program left it. A larger
# terminal shows the screen centred.
#   bash resize_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

TT_TERM=xterm-256color tt_start "$PENWRIGHT_KEYS"
tt_wait_for "penwright-keys:"
tt_send a
tt_wait_for "#1 scan=30 char=97"

tt_resize 60 20
tt_wait_for "need 80x24, have 60x20"
screen="$(tt_screen)"
tt_expect_eq "$(sed -n 1p <<<"$screen")" "need 80x24, have 60x20" "the notice on the first row"
[[ -z "$(sed -n '2,$p' <<<"$screen" | tr -d ' \n')" ]] || tt_fail "more than the notice on a small terminal"
tt_send b   # typed while the screen is too small: dropped, not kept for later
sleep 0.2
tt_screen | grep -qF "scan=" && tt_fail "a partial screen on a small terminal"

tt_resize 79 25
tt_wait_for "need 80x24, have 79x25"

tt_resize 80 25
tt_wait_for "#1 scan=30 char=97"
tt_wait_for "penwright-keys:"
tt_expect_eq "$(tt_cell 1 2 15)" "penwright-keys:" "title row back in place"
tt_send c
tt_wait_for "#2 scan=46 char=99"
tt_screen | grep -qF "char=98" && tt_fail "a key typed while the notice showed was acted on"

# A larger terminal shows the screen centred, the rest cleared.
tt_resize 100 30
tt_wait_cell 3 12 "penwright-keys:"
[[ -z "$(tt_screen | sed -n '1,2p;28,30p' | tr -d ' \n')" ]] || tt_fail "rows around the screen not cleared"
[[ -z "$(tt_screen | cut -c1-10 | tr -d ' \n')" ]] || tt_fail "columns left of the screen not cleared"
tt_send d
tt_wait_for "#3 scan=32 char=100"
echo PASS
