# A print run to a CUPS queue that cannot take the letters is stopped with
# ESC: the notice counts what was printed and the run ends within a second,
# instead of five seconds for each of the letters left.
#   bash app_print_stop_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
CUPSD="$(dirname "${BASH_SOURCE[0]}")/../printer/private_cupsd.sh"

mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
# Records: name 30, street 30, city 20, state 2, zip 10, phone 18, note1 43, note2 43.
for ((i = 1; i <= 40; i++)); do
  printf '%-30s%-30s%-20s%-2s%-10s%-18s%-43s%-43s' "$(printf 'Name %02d Ann' "$i")" "$i Main St" "Springfield" "IL" "62701" "" "" ""
done >"$WORK/recip.dat"
for ((i = 1; i <= 40; i++)); do printf '%-30s' "$(printf 'Name %02d Ann' "$i")"; done >"$WORK/recip.idx"
printf '%-50s%-12s' 'Spring news' '1.frm' >"$WORK/letter.idx"
printf 'Dear <FIRSTNAME>,\r\n\x1a' >"$WORK/1.frm"

# A private scheduler whose only queue is not the one asked for (a typing
# slip); where cupsd cannot run, a scheduler that is not there at all.
CUPS_DIR="$TT_DIR/cups"
reason='CUPS does not answer'
if bash "$CUPSD" start "$CUPS_DIR" >/dev/null 2>"$TT_DIR/cupsd.why"; then
  trap 'bash "$CUPSD" stop "$CUPS_DIR" >/dev/null 2>&1; tt_cleanup' EXIT
  bash "$CUPSD" capture "$CUPS_DIR" office || tt_fail "cannot make the queue"
  reason='no such queue "offce" (queues: office)'
else
  [[ $? -eq 77 ]] || tt_fail "the private cupsd did not start: $(cat "$TT_DIR/cupsd.why")"
  mkdir -p "$CUPS_DIR"
fi

tt_start env CUPS_SERVER="$CUPS_DIR/cups.sock" PENWRIGHT_PRINTER=cups:offce \
  sh -c '"$0"; echo "status $?"; exec sleep 60' "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
tt_send p Enter
tt_wait_for " Print Letters"
tt_send p Enter
tt_wait_for "TAG Recipients To Receive Letter"
tt_send +
tt_wait_for "40 of 40 tagged"
tt_send Enter
tt_wait_for "Select Letter To Print"
tt_send Enter
tt_wait_for "PRINTER NOT READY ..."
tt_wait_for "$reason"
sleep 0.5
start=$(date +%s%N)
tt_send Escape
tt_wait_for "0 of 40 letters printed; 40 not printed" 5
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
((elapsed_ms < 1000)) || tt_fail "the run took ${elapsed_ms} ms to stop after ESC"
tt_wait_gone "PRINTER NOT READY ..."
tt_send x
tt_wait_for " Recipients      Letters"
tt_wait_gone "not printed"
[[ -z "$(ls -A "$CUPS_DIR/capture" 2>/dev/null)" ]] || tt_fail "something was printed: $(ls "$CUPS_DIR/capture")"
tt_send q Enter
tt_wait_for "status 0"
echo "PASS (stopped ${elapsed_ms} ms after ESC)"
