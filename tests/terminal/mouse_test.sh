# Mouse press, drag and release sent as SGR reports, a right click, a click
# outside the 80x25 screen, and a bracketed paste, through the key-echo tool.
#   bash mouse_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

TT_TERM=xterm-256color tt_start "$PENWRIGHT_KEYS"
tt_wait_for "mouse: present"
tt_wait_for "mouse buttons=0 row=1 col=1"

tt_send_raw $'\e[<0;10;5M'
tt_wait_for "mouse buttons=1 row=5 col=10"
tt_send_raw $'\e[<32;20;8M'
tt_wait_for "mouse buttons=1 row=8 col=20"
tt_send_raw $'\e[<32;35;12M'
tt_wait_for "mouse buttons=1 row=12 col=35"
tt_send_raw $'\e[<0;35;12m'
tt_wait_for "mouse buttons=0 row=12 col=35"

# Right button is bit 2.
tt_send_raw $'\e[<2;3;4M'
tt_wait_for "mouse buttons=2 row=4 col=3"
tt_send_raw $'\e[<2;3;4m'
tt_wait_for "mouse buttons=0 row=4 col=3"

# Coordinates beyond the PC screen are clamped to it.
tt_send_raw $'\e[<0;200;90M'
tt_wait_for "mouse buttons=1 row=25 col=80"
tt_send_raw $'\e[<0;200;90m'
tt_wait_for "mouse buttons=0 row=25 col=80"

# A key typed while a button is held waits in the keyboard buffer and is
# reported once the button is up.
tt_send_raw $'\e[<0;7;7M'
tt_wait_for "mouse buttons=1 row=7 col=7"
tt_send q
tt_send_raw $'\e[<0;7;7m'
tt_wait_for "scan=16 char=113 shift=0 key=113"

# A paste arrives as typed characters; nothing in it is taken as a key sequence.
tt_send_raw $'\e[200~Hi\e[A\r\e[201~'
tt_wait_for "scan=28 char=13 shift=0 key=13"
screen="$(tt_screen)"
grep -qF "scan=35 char=72 shift=2 key=72" <<<"$screen" || tt_fail "pasted H missing"
grep -qF "scan=23 char=105 shift=0 key=105" <<<"$screen" || tt_fail "pasted i missing"
grep -qF "scan=72 char=0" <<<"$screen" && tt_fail "an escape sequence inside the paste became Up"
grep -qF "scan=26 char=91 shift=0 key=91" <<<"$screen" || tt_fail "pasted [ missing"
echo PASS
