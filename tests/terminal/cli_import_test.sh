# Recipients imported from a CSV file appear in the program's pick list (the
# program started on that directory with -C from another one), and while the
# program runs a second writer in its directory is refused.
#   bash cli_import_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
PENWRIGHT="$1"
WORK="$TT_DIR/data"  # the program itself starts in $TT_DIR/work

mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
printf 'Name;Street;Town;ZIP\r\nJohn Smith;1 Main St;Springfield;62701\r\nAnna M\xc3\xbcller;"Hauptstra\xc3\x9fe 5";K\xc3\xb6ln;50667\r\nMary Adams;2 Oak Ave;Shelbyville;12345\r\n' \
  >"$TT_DIR/people.csv"
"$PENWRIGHT" -C "$WORK" import "$TT_DIR/people.csv" 2>"$TT_DIR/import.err" || tt_fail "import: $(cat "$TT_DIR/import.err")"
tt_expect_eq "$(stat -c %s "$WORK/recip.dat") $(stat -c %s "$WORK/recip.idx")" "588 90" "three records in both files"

TT_TERM=tmux-256color tt_start "$PENWRIGHT" -C "$WORK"
tt_wait_for " Recipients      Letters"

# A second program in the same directory: refused with the first one's process.
status=0
"$PENWRIGHT" -C "$WORK" import "$TT_DIR/people.csv" 2>"$TT_DIR/second.err" || status=$?
tt_expect_eq "$status" "1" "exit status of the second writer"
tt_expect_eq "$(cat "$TT_DIR/second.err")" "penwright: directory in use (by process $(tt_pid))" "the second writer's message"
tt_expect_eq "$(stat -c %s "$WORK/recip.dat")" "588" "recip.dat untouched by the refused import"

# Recipients -> Edit Recipient: the pick list shows the imported names by name.
tt_send r Enter
tt_wait_for " Add Recipient      Edit Recipient"
tt_send e Enter
tt_wait_for "Select Recipient to EDIT"
tt_expect_eq "$(tt_cell 3 42 30)" "$(printf '%-30s' 'Adams Mary')" "first entry"
tt_expect_eq "$(tt_cell 4 42 30)" "Müller Anna$(printf '%19s' '')" "second entry, converted to the screen's glyphs"
tt_expect_eq "$(tt_cell 5 42 30)" "$(printf '%-30s' 'Smith John')" "third entry"
tt_send Escape
sleep 0.1
tt_wait_gone "Select Recipient to EDIT"
tt_send m Enter
tt_wait_for " Recipients      Letters"
tt_send q Enter
tt_wait_exit
tt_expect_eq "$(ls "$TT_DIR/work")" "" "nothing written where the program was started"
echo PASS
