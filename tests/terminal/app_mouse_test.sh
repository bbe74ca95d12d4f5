# Choosing menu items with mouse clicks in a real terminal, down to Quit.
#   bash app_mouse_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
PENWRIGHT="$1"
WORK="$TT_DIR/work"

# A left click (SGR report: press then release) at ROW, COL.
click() { tt_send_raw $'\e[<0;'"$2;$1M"; tt_send_raw $'\e[<0;'"$2;$1m"; }

mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
TT_TERM=xterm-256color tt_start sh -c '"$0"; echo "status $?"; exec sleep 60' "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
tt_expect_eq "$(tt_flag mouse_sgr_flag)" 1 "SGR mouse reporting on"

click 1 20   # Letters
tt_wait_for " Add Letter          Edit Letter"
click 1 70   # Main
tt_wait_for " Recipients      Letters"
click 1 52   # User: the personal-data form
tt_wait_for "Enter Your Personal Data - Press F1 to Save or ESC to Abort"
tt_expect_eq "$(tt_cell 9 36 12)" "Writer Wendy" "stored sender shown"
tt_send Escape
sleep 0.1
tt_wait_gone "Enter Your Personal Data"
click 1 68   # Quit
tt_wait_for "status 0"
tt_expect_eq "$(tt_flag alternate_on)" 0 "back on the normal screen"
tt_expect_eq "$(tt_flag mouse_sgr_flag)" 0 "mouse reporting off"
echo PASS
