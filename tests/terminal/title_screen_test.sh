# The title screen as a user sees it: text, box glyphs and colours; the
# program idles without using the CPU.
#   bash title_screen_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# A stored sender keeps the personal-data form away, so the title box stays
# on the screen under the main menu.
mkdir -p "$TT_DIR/work"
printf '%196s' '' >"$TT_DIR/work/user.dat"
TT_TERM=xterm-256color tt_start sh -c 'echo $$ >penwright.pid; exec "$0"' "$PENWRIGHT"
tt_wait_for "PENWRIGHT V1.1"

tt_expect_eq "$(tt_cell 12 33 14)" "PENWRIGHT V1.1" "title text at row 12, column 33"
tt_expect_eq "$(tt_cell 10 25 1)$(tt_cell 10 26 1)$(tt_cell 10 55 1)" "┌─┐" "top of the title box"
tt_expect_eq "$(tt_cell 11 25 1)$(tt_cell 11 55 1)" "││" "sides of the title box"
tt_expect_eq "$(tt_cell 14 25 1)$(tt_cell 14 54 1)$(tt_cell 14 55 1)" "└─┘" "bottom of the title box"

# Colours: PC cyan on blue is ANSI cyan (36) on blue (44), not brown on red.
tt_expect_eq "$(tt_style_at 12 33)" "fg=30 bg=46" "title text black on cyan"
tt_expect_eq "$(tt_style_at 10 25)" "fg=31 bg=46" "frame red on cyan"
bg="$(tt_style_at 12 5)"
tt_expect_eq "${bg#* }" "bg=44" "screen background blue"
shadow="$(tt_style_at 11 56)"
tt_expect_eq "${shadow#* }" "bg=40" "shadow right of the box"

# Bright white on red: colour 15 where the terminal has 16 colours.
tt_expect_eq "$(tt_style_at 1 2)" "fg=97 bg=41" "highlighted menu choice"

tt_expect_eq "$(tt_flag alternate_on)" 1 "program on the alternate screen"
tt_expect_eq "$(tt_flag mouse_sgr_flag)" 1 "SGR mouse reporting on"
tt_expect_eq "$(tt_flag mouse_button_flag)" 1 "drag reporting on"

# Idle: waiting for a key costs next to no CPU (under 10% over 2 s catches a
# busy loop) and sends nothing to the terminal.
pid="$(cat "$TT_DIR/work/penwright.pid")"
tt_record "$TT_DIR/idle-output"
before="$(tt_cpu_ticks "$pid")"
sleep 2
[[ -s "$TT_DIR/idle-output" ]] && tt_fail "an unchanged screen was sent again: $(cat -v "$TT_DIR/idle-output")"
used=$(($(tt_cpu_ticks "$pid") - before))
ticks=$(getconf CLK_TCK)
((used * 10 <= 2 * ticks)) || tt_fail "idle program used $used of $((2 * ticks)) clock ticks"
echo "idle CPU: $used clock ticks in 2 s (of $((2 * ticks)))"
tt_cleanup

# Eight colours and 64 pairs (the Linux console): the same colours, bright
# foregrounds as bold.
mkdir -p "$TT_DIR/work"
printf '%196s' '' >"$TT_DIR/work/user.dat"
TT_TERM=linux tt_start "$PENWRIGHT"
tt_wait_for "PENWRIGHT V1.1"
tt_expect_eq "$(tt_style_at 12 33)" "fg=30 bg=46" "linux: title text black on cyan"
tt_expect_eq "$(tt_style_at 10 25)" "fg=31 bg=46" "linux: frame red on cyan"
bg="$(tt_style_at 12 5)"
tt_expect_eq "${bg#* }" "bg=44" "linux: screen background blue"
tt_expect_eq "$(tt_style_at 1 2)" "fg=37 bg=41 bold" "linux: highlighted menu choice"
tt_cleanup

# A locale without UTF-8: the box through the terminal's line-drawing set,
# no byte of the screen beyond ASCII, the text as it is.
mkdir -p "$TT_DIR/work"
printf '%196s' '' >"$TT_DIR/work/user.dat"
TT_LOCALE=C TT_TERM=xterm-256color tt_start sh -c 'while [ ! -e go ]; do sleep 0.05; done; exec "$0"' "$PENWRIGHT"
tt_record "$TT_DIR/written"
sleep 0.2
touch "$TT_DIR/work/go"
tt_wait_for "PENWRIGHT V1.1"
tt_expect_eq "$(tt_cell 12 33 14)" "PENWRIGHT V1.1" "title text without UTF-8"
grep -qF $'\e(0' "$TT_DIR/written" || tt_fail "no line-drawing set used without UTF-8"
LC_ALL=C grep -q $'[\x80-\xff]' "$TT_DIR/written" && tt_fail "bytes beyond ASCII sent to a terminal without UTF-8"
tt_expect_eq "$(tt_cell 10 25 1)$(tt_cell 10 26 1)$(tt_cell 14 55 1)" "lqj" "box corners as line-drawing letters"
echo PASS
