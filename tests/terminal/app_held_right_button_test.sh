# One press, one action in a real terminal: a right button held down in the
# Letters menu leaves that menu and nothing more.
#   bash app_held_right_button_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"

mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
TT_TERM=xterm-256color tt_start sh -c '"$0"; echo "status $?"; exec sleep 60' "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
tt_send l Enter
tt_wait_for " Add Letter          Edit Letter"
tt_send_raw $'\e[<2;40;12M'   # right button down, and held
sleep 0.3
tt_wait_for " Recipients      Letters"
tt_send_raw $'\e[<2;40;12m'   # and up
sleep 0.3
screen="$(tt_screen)"
grep -qF " Recipients      Letters" <<<"$screen" || tt_fail "the main menu did not stay"
grep -qF "Name (Last First)" <<<"$screen" && tt_fail "the held button went on to open a form"
tt_send q Enter
tt_wait_for "status 0"
echo PASS
