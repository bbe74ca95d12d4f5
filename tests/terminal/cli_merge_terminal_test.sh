# penwright merge writes to a terminal in the terminal's character set (as
# --text does), and to a pipe the printer's own bytes, as before.
#   bash cli_merge_terminal_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"

mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
# Records: name 30, street 30, city 20, state 2, zip 10, phone 18, note1 43, note2 43.
printf '%-30s%-30s%-20s%-2s%-10s%-18s%-43s%-43s' $'M\x81ller Hans' "1 Main St" "Springfield" "IL" "62701" "" "" "" \
  >"$WORK/recip.dat"
printf '%-30s' $'M\x81ller Hans' >"$WORK/recip.idx"
printf '%-50s%-12s' 'Spring news' '1.frm' >"$WORK/letter.idx"
printf 'Dear <NAME>, \xb3 news\r\n\x1a' >"$WORK/1.frm"

# A pane tall enough for the whole page the terminal gets.
TT_ROWS=80 tt_start sh -c '"$0" merge 1 --all | head -c 40 | od -An -tx1 | tr -d " \n"; echo " piped"; "$0" merge 1 --all; echo "status $?"; exec sleep 60' "$PENWRIGHT"
tt_wait_for "status 0"
tt_wait_for "Dear Müller Hans, │ news"
# To the pipe: the printer's code page 437 bytes, CR LF.
tt_wait_for "44656172204d81" 
tt_screen | grep -q "44656172204d81.*0d0a" || tt_fail "the pipe did not get the printer's bytes"
echo PASS
