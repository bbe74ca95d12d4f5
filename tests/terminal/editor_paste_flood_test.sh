# A paste into a full letter in a real terminal: the letter's 1300 lines are
# all in use, so the paste cannot go in; ESC pressed after it must end the
# editor within a second (the paste alone took minutes of refusal sounds),
# and the letter stays as it was.
#   bash editor_paste_flood_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
mkdir -p "$WORK"

# The sender, one letter, and the letter itself: 1300 lines of 74 characters.
printf '%-196s' "Brown Anne" >"$WORK/user.dat"
printf '%-50s%-12s' "Full letter" "1.frm" >"$WORK/letter.idx"
line="$(printf 'w%.0s' {1..74})"
{ for ((i = 0; i < 1300; i++)); do printf '%s\r\n' "$line"; done; printf '\x1a'; } >"$WORK/1.frm"
cp "$WORK/1.frm" "$TT_DIR/before.frm"

tt_start "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
tt_send l Enter
tt_wait_for " Add Letter"
tt_send e Enter
tt_wait_for "Select Letter To Edit"
tt_send Enter
tt_wait_for "Edit Description for this Form Letter"
tt_send Enter
tt_wait_for "ESC = Abort  F1 = Save"

paste="$(printf 'pasted words and more of them %.0s' {1..7})"
tt_send IC
tt_send_raw "${paste:0:200}"
tt_send Escape
start=$(date +%s%3N)
# ESC acts when the editor is gone or, if part of the paste went in, when it
# asks whether to discard the change (Y leaves the letter as it was).
deadline=$((SECONDS + 30))
until screen="$(tt_screen)"; grep -qF "Discard changes? Y/N" <<<"$screen" || ! grep -qF "ESC = Abort  F1 = Save" <<<"$screen"; do
  ((SECONDS > deadline)) && tt_fail "ESC did not act after the paste"
  sleep 0.02
done
took=$(($(date +%s%3N) - start))
((took <= 1000)) || tt_fail "ESC took $took ms after the paste"
grep -qF "Discard changes? Y/N" <<<"$screen" && tt_send y
tt_wait_for " Add Letter"
cmp "$WORK/1.frm" "$TT_DIR/before.frm" >&2 || tt_fail "the letter changed"
tt_send Escape
sleep 0.1
tt_wait_for " Recipients      Letters"
tt_send q Enter
echo "ok"
