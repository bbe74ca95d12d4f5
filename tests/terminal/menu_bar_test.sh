# The menu bar in a real terminal: Left and Right with wrapping onto the
# second layout line, Alt and plain hot letters, Enter, ESC, a click, a
# press-drag-release, a right click and a click off the choices (SGR mouse
# reports), and the rows under the bar put back after every call. Each
# mouse step is awaited before the next is sent: a press and its release
# read in one go would never show a held button.
#   bash menu_bar_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

DEMO="$(dirname "$PENWRIGHT")/penwright-widget-demo"
[[ -x "$DEMO" ]] || tt_fail "no widget demo at $DEMO"

LINE1=" Alpha choice 1  Bravo choice 2  Charlie choic3  Delta choice 4  Echo choice 05"  # capture-pane drops trailing blanks

# Starts one menu bar call and waits until it shows.
open_menu() {
  tt_send m
  tt_wait_for "$LINE1"
}

# Waits for the result line of the call that just ended and checks that the
# bar row and the description row show again what lay under them.
expect_result() {
  tt_wait_for "result $1"
  tt_expect_eq "$(tt_cell 1 1 13)" "under the bar" "bar row after the call"
  tt_expect_eq "$(tt_cell 25 1 21)" "under the description" "description row after the call"
}

TT_TERM=xterm-256color tt_start "$DEMO"
tt_wait_for "under the description"

# Waiting for input costs next to no CPU.
open_menu
pid="$(tt_pid)"
before="$(tt_cpu_ticks "$pid")"
sleep 1
after="$(tt_cpu_ticks "$pid")"
(( after - before <= 10 )) || tt_fail "the waiting menu used $((after - before)) clock ticks in a second"
tt_send Escape
expect_result "choice=1 char=27 scan=1 left=0"

# Keys: Right, Left wrapping from the first choice to the last (second line).
open_menu
tt_expect_eq "$(tt_cell 25 1 21)" " About Alpha choice 1" "first description"
[[ "$(tt_style_at 1 2)" != "$(tt_style_at 1 18)" ]] || tt_fail "highlight not shown"
tt_send Right
tt_wait_for " About Bravo choice 2"
tt_send Left Left
tt_wait_for " Golf choice 07"
tt_expect_eq "$(tt_row 1)" " Foxtrot chce 6  Golf choice 07" "second layout line, the rest blank"
tt_wait_for " About Golf choice 07"
# Alt and a plain hot letter move the highlight back onto the first line.
tt_send M-c
tt_wait_for " About Charlie choic3"
tt_wait_for "$LINE1"
tt_send d
tt_wait_for " About Delta choice 4"
tt_send Enter
expect_result "choice=4 char=13 scan=28 left=0"

# ESC ends with the highlighted choice.
open_menu
tt_send Right
tt_wait_for " About Bravo choice 2"
tt_send Escape
expect_result "choice=2 char=27 scan=1 left=0"

# A click on a choice chooses it when the button comes up.
open_menu
tt_send_raw $'\e[<0;40;1M'
tt_wait_for " About Charlie choic3"
tt_send_raw $'\e[<0;40;1m'
expect_result "choice=3 char=13 scan=28 left=0"

# Press on one choice, drag along the bar, release over another.
open_menu
tt_send_raw $'\e[<0;5;1M'
tt_send_raw $'\e[<32;25;1M'
tt_wait_for " About Bravo choice 2"
tt_send_raw $'\e[<32;70;1M'
tt_wait_for " About Echo choice 05"
tt_send_raw $'\e[<0;70;1m'
expect_result "choice=5 char=13 scan=28 left=0"

# The right button stands for ESC.
open_menu
tt_send_raw $'\e[<2;10;10M'
expect_result "choice=1 char=27 scan=1 left=0"
tt_send_raw $'\e[<2;10;10m'

# A click off the choices ends at once with the pointer's cell.
open_menu
tt_send_raw $'\e[<0;30;10M'
expect_result "choice=1 char=10 scan=30 left=1"
tt_send_raw $'\e[<0;30;10m'

# An exit key (F1).
open_menu
tt_send F1
expect_result "choice=1 char=0 scan=59 left=0"

tt_send q
tt_wait_exit
echo PASS
