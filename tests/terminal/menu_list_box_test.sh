# The pick-and-tag list box behind the menus' pick flows, in a real
# terminal: keys, the scroll bar clicked with the mouse, a click that picks
# on release, drag-tagging and a right click (SGR mouse reports), and the
# screen under the window put back after every call.
#   bash menu_list_box_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

DEMO="$(dirname "$PENWRIGHT")/penwright-widget-demo"
[[ -x "$DEMO" ]] || tt_fail "no widget demo at $DEMO"

# Starts one list box call (l pick, t tag) and waits until it shows.
open_list() {
  tt_send "$1"
  tt_wait_for "Entry number 01"
}

# wait_restyled ROW COL STYLE: waits until the cell no longer shows in STYLE
# (tt_style_at form). Mouse reports are sent one step at a time, each
# awaited, because a press and its release read in one go would never show a
# held button.
wait_restyled() {
  local deadline=$((SECONDS + TT_TIMEOUT))
  while ((SECONDS <= deadline)); do
    [[ "$(tt_style_at "$1" "$2")" != "$3" ]] && return 0
    sleep 0.05
  done
  tt_fail "cell $1,$2 kept its colours $3"
}

# wait_cell ROW COL TEXT
wait_cell() {
  local deadline=$((SECONDS + TT_TIMEOUT))
  while ((SECONDS <= deadline)); do
    [[ "$(tt_cell "$1" "$2" "${#3}")" == "$3" ]] && return 0
    sleep 0.05
  done
  tt_fail "cell $1,$2 never showed '$3'"
}

expect_result() {
  tt_wait_for "result $1"
  tt_wait_gone "Entry number"
  tt_expect_eq "$(tt_row 3)" "" "row 3 after the call"
}

TT_TERM=xterm-256color tt_start "$DEMO"
tt_wait_for "under the description"

# Thirty entries in one column of 21 rows: the vertical bar, Down and Enter.
open_list l
tt_expect_eq "$(tt_cell 3 42 15)" "Entry number 01" "first entry"
tt_expect_eq "$(tt_cell 23 42 15)" "Entry number 21" "last row"
tt_expect_eq "$(tt_cell 3 77 1)" "↑" "up arrow"
tt_expect_eq "$(tt_cell 23 77 1)" "↓" "down arrow"
BAR="$(tt_style_at 3 42)"    # the highlight
PLAIN="$(tt_style_at 4 42)"
[[ "$BAR" != "$PLAIN" ]] || tt_fail "highlight not shown"
tt_send Down Down Down Enter
expect_result "choice=4 char=13 scan=28"

# End shows entries 22-30 and blank rows after them.
open_list l
tt_send End
tt_wait_for "Entry number 30"
tt_expect_eq "$(tt_cell 3 42 15)" "Entry number 22" "top after End"
tt_expect_eq "$(tt_cell 12 42 15)" "               " "blank row after the last entry"
tt_send Enter
expect_result "choice=30 char=13 scan=28"

# The bottom of the scroll bar's track goes to the last entry.
open_list l
tt_send_raw $'\e[<0;77;22M'
wait_cell 22 77 "▓"
tt_send_raw $'\e[<0;77;22m'
tt_wait_for "Entry number 30"
tt_send Escape
expect_result "choice=30 char=27 scan=1"

# A click on an entry picks it when the button comes up.
open_list l
tt_send_raw $'\e[<0;45;7M'
wait_restyled 7 42 "$PLAIN"
tt_send_raw $'\e[<0;45;7m'
expect_result "choice=5 char=0 scan=0"

# Tag mode: a drag over entries 2 to 4 tags each once (a move within one
# entry changes nothing); Space untags 4.
open_list t
tt_send_raw $'\e[<0;45;4M'
wait_restyled 4 42 "$PLAIN"
tt_send_raw $'\e[<32;47;4M'
tt_send_raw $'\e[<32;45;5M'
wait_restyled 5 42 "$PLAIN"
tt_send_raw $'\e[<32;45;6M'
wait_restyled 6 42 "$PLAIN"
tt_send_raw $'\e[<0;45;6m'
tt_send Space Enter
expect_result "choice=4 char=13 scan=28 left=0 tags 2 3"

# The right button cancels.
open_list l
tt_send Down
wait_restyled 4 42 "$PLAIN"
tt_send_raw $'\e[<2;10;10M'
expect_result "choice=2 char=27 scan=1"
tt_send_raw $'\e[<2;10;10m'

tt_send q
tt_wait_exit
echo PASS
