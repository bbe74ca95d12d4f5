# Adding and editing a recipient by keyboard in a real terminal; the record
# files are checked byte for byte.
#   bash app_recipients_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
PENWRIGHT="$1"
WORK="$TT_DIR/work"

mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
TT_TERM=tmux-256color tt_start "$PENWRIGHT"
tt_wait_for " Recipients      Letters"

# Recipients -> Add Recipient
tt_send r Enter
tt_wait_for " Add Recipient      Edit Recipient"
tt_send Enter
tt_wait_for "Enter Recipients Data - Press F1 to Save or ESC to Abort"
tt_send_raw "Smith John"; tt_send Enter
tt_send_raw "1 Main St"; tt_send Enter
tt_send_raw "Springfield"; tt_send Enter
tt_send_raw "ILX"; tt_send Enter   # the State field takes two characters
tt_send_raw "62701"; tt_send Enter
tt_send_raw "555-1234"; tt_send NPage   # PgDn: straight to Note 2
tt_send_raw "likes tea"; tt_send F1
tt_wait_gone "Enter Recipients Data"

expected="$(printf '%-30s%-30s%-20s%-2s%-10s%-18s%-43s%-43s' 'Smith John' '1 Main St' 'Springfield' IL 62701 \
  555-1234 '' 'likes tea')"
tt_expect_eq "$(cat "$WORK/recip.dat")" "$expected" "recip.dat after the add"
tt_expect_eq "$(stat -c %s "$WORK/recip.dat") $(stat -c %s "$WORK/recip.idx")" "196 30" "file lengths"
tt_expect_eq "$(cat "$WORK/recip.idx")" "$(printf '%-30s' 'Smith John')" "recip.idx after the add"

# Edit Recipient: the pick list, then the form with the stored values
tt_send e Enter
tt_wait_for "Select Recipient to EDIT"
tt_expect_eq "$(tt_cell 3 42 34)" "$(printf '%-34s' 'Smith John')" "the list's entry"
tt_send Enter
tt_wait_for "Edit Recipients Data - Press F1 to Save or ESC to Abort"
tt_expect_eq "$(tt_cell 11 36 20)" "$(printf '%-20s' Springfield)" "stored city shown"
tt_send End
tt_send_raw "son"
tt_send Down Down
tt_send Home C-End   # the cursor starts on the last character: clear from the first
tt_send_raw "Shelbyville"
tt_send F1
tt_wait_gone "Edit Recipients Data"

expected="$(printf '%-30s%-30s%-20s%-2s%-10s%-18s%-43s%-43s' 'Smith Johnson' '1 Main St' 'Shelbyville' IL 62701 \
  555-1234 '' 'likes tea')"
tt_expect_eq "$(cat "$WORK/recip.dat")" "$expected" "recip.dat after the edit"
tt_expect_eq "$(cat "$WORK/recip.idx")" "$(printf '%-30s' 'Smith Johnson')" "recip.idx after the edit"

# ESC in the list changes nothing and the menu comes back.
tt_send e Enter
tt_wait_for "Smith Johnson"
tt_send Escape
sleep 0.1
tt_wait_gone "Select Recipient to EDIT"
tt_expect_eq "$(tt_cell 1 1 20)" " Add Recipient      " "Recipients menu again"
tt_send m Enter
tt_wait_for " Recipients      Letters"
tt_send q Enter
tt_wait_exit
echo PASS
