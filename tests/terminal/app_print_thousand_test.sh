# A thousand recipients in a real terminal: + tags them all, the count says
# so, F2 previews the letter, ESC goes back, Enter prints 1,000 letters.
#   bash app_print_thousand_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"

mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
# Records: name 30, street 30, city 20, state 2, zip 10, phone 18, note1 43, note2 43.
for ((i = 1; i <= 1000; i++)); do
  name="$(printf 'Name %04d Ann' $((1001 - i)))"
  printf '%-30s%-30s%-20s%-2s%-10s%-18s%-43s%-43s' "$name" "$i Main St" "Springfield" "IL" "62701" "" "" ""
done >"$WORK/recip.dat"
for ((i = 1; i <= 1000; i++)); do printf '%-30s' "$(printf 'Name %04d Ann' $((1001 - i)))"; done >"$WORK/recip.idx"
printf '%-50s%-12s' 'Invitation' '1.frm' >"$WORK/letter.idx"
printf 'Dear <FIRSTNAME>,\r\n<STREET>\r\n\x1a' >"$WORK/1.frm"

tt_start env PENWRIGHT_PRINTER="file:$WORK/printed" sh -c '"$0"; echo "status $?"; exec sleep 60' "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
tt_send p Enter
tt_wait_for " Print Letters"
tt_send p Enter
tt_wait_for "TAG Recipients To Receive Letter"
tt_wait_for "0 of 1,000 tagged"
tt_send +
tt_wait_for "1,000 of 1,000 tagged"
tt_send Enter
tt_wait_for "Select Letter To Print"
tt_wait_for "F2 preview"
tt_send F2
tt_wait_for "Preview: Name 0001 Ann ─ 1 of 1,000"
tt_wait_for "Dear 0001 Ann,"
tt_wait_for "1000 Main St"   # the first by name is the last record
tt_send C-PageDown
tt_wait_for "Preview: Name 0002 Ann ─ 2 of 1,000"
tt_send Escape
sleep 0.1
tt_wait_for "Select Letter To Print"
tt_wait_gone "Preview:"
tt_send Enter
tt_wait_for " Recipients      Letters" 60
tt_wait_gone "PRINTING" 60

lines="$(grep -c $'\r$' "$WORK/printed")"
tt_expect_eq "$lines" 66000 "printed lines (1,000 pages of 66)"
tt_expect_eq "$(grep -c "^Dear [0-9]* Ann," "$WORK/printed")" 1000 "letters printed"
tt_expect_eq "$(sed -n 2p "$WORK/printed" | tr -d '\r')" "1000 Main St" "the first letter goes to the first by name"
tt_send q Enter
tt_wait_for "status 0"
echo PASS
