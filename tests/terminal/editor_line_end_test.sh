# Typing at the end of a wrapped line in the real program. The letter's one
# paragraph is fourteen words and seventy d's, so the letter window shows
# the words on row 2 and the d's on row 3; Edit Letter, Ins, End, Up and
# "xy" put the typed word at the end of the first line, whole, and F1 saves
# it so. Opened again and saved without an edit, the file stays as it is.
#   bash editor_line_end_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
mkdir -p "$WORK"

printf '%-196s' "Brown Anne" >"$WORK/user.dat"
printf '%-50s%-12s' "Wrapped" "1.frm" >"$WORK/letter.idx"
words=""
for ((i = 0; i < 14; i++)); do words+="$(printf 'w%03d ' "$i")"; done
ds="$(printf 'd%.0s' {1..70})"
printf '%s%s\r\n\x1a' "$words" "$ds" >"$WORK/1.frm"
# Saved from the editor: the paragraph, the empty line after it, Ctrl-Z.
printf '%sxy %s\r\n\r\n\x1a' "$words" "$ds" >"$TT_DIR/want.frm"

edit_letter_one() {
  tt_send l Enter
  tt_wait_for " Add Letter"
  tt_send e Enter
  tt_wait_for "Select Letter To Edit"
  tt_send Enter
  tt_wait_for "Edit Description for this Form Letter"
  tt_send Enter
  tt_wait_for "ESC = Abort  F1 = Save"
}

# Waits until the letter file holds exactly the bytes of FILE.
wait_for_file() {
  local deadline=$((SECONDS + TT_TIMEOUT))
  until cmp -s "$WORK/1.frm" "$1"; do
    ((SECONDS <= deadline)) || { od -c "$WORK/1.frm" | tail -n 8 >&2; tt_fail "1.frm never held $2"; }
    sleep 0.05
  done
}

tt_start "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
edit_letter_one
tt_send IC End Up
tt_send_raw "xy"
tt_wait_for "w013 xy"
[[ "$(tt_cell 3 2 4)" == "dddd" ]] || tt_fail "the d's left the second line"
tt_send F1
wait_for_file "$TT_DIR/want.frm" "the typed word whole at the end of the first line"

# Opened and saved without an edit: byte for byte the same.
tt_send Escape
sleep 0.1
tt_wait_for " Recipients      Letters"
edit_letter_one
tt_send F1
tt_wait_gone "ESC = Abort  F1 = Save"
cmp -s "$WORK/1.frm" "$TT_DIR/want.frm" || tt_fail "a letter saved without an edit changed on disk"
echo "ok"
