# A whole day in a real terminal: the sender's data at the first start, three
# recipients, a letter with placeholders typed in the editor, a tagged print
# run to a file, deletions, quit. Every file and every printed byte is checked.
#   bash day_whole_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
PRINTED="$TT_DIR/printed"
mkdir -p "$WORK"

# crlf LINE...: the lines, each ended by CR LF.
crlf() {
  local line
  for line in "$@"; do printf '%s\r\n' "$line"; done
}

# page LINE...: one printed letter: the lines, then empty lines to 66.
page() {
  crlf "$@"
  local i
  for ((i = $#; i < 66; i++)); do printf '\r\n'; done
}

# wait_size FILE BYTES: waits until FILE has that many bytes.
wait_size() {
  local deadline=$((SECONDS + TT_TIMEOUT))
  while ((SECONDS <= deadline)); do
    [[ -f "$1" && "$(stat -c %s "$1")" == "$2" ]] && return 0
    sleep 0.05
  done
  tt_fail "$1 never reached $2 bytes (has $(stat -c %s "$1" 2>/dev/null || echo none))"
}

TT_TERM=xterm-256color tt_start env "PENWRIGHT_PRINTER=file:$PRINTED" "$PENWRIGHT"

# First start: the personal-data form comes at once.
tt_wait_for "Enter Your Personal Data - Press F1 to Save or ESC to Abort"
tt_send_raw "Brown Anne"; tt_send Enter
tt_send_raw "1 Main St"; tt_send Enter
tt_send_raw "Salem"; tt_send Enter
tt_send_raw "MA"; tt_send Enter
tt_send_raw "01970"; tt_send Enter
tt_send_raw "555-0199"; tt_send Enter
tt_send_raw "my note"; tt_send Enter
tt_send_raw "see you soon"; tt_send F1
tt_wait_for " Recipients      Letters"
tt_expect_eq "$(stat -c %s "$WORK/user.dat")" 196 "user.dat length"

# Three recipients; the second note of one of them is filled in.
tt_send r Enter
add_recipient() {
  tt_wait_for " Add Recipient      Edit Recipient"
  tt_send Enter
  tt_wait_for "Enter Recipients Data - Press F1 to Save or ESC to Abort"
  tt_send_raw "$1"
  tt_send NPage
  [[ -n "${2:-}" ]] && tt_send_raw "$2"
  tt_send F1
  tt_wait_gone "Enter Recipients Data"
}
add_recipient "Smith John"
add_recipient "Adams Mary" "VIP"
add_recipient "Cole Ed"
tt_expect_eq "$(stat -c %s "$WORK/recip.dat") $(stat -c %s "$WORK/recip.idx")" "588 90" "three recipients"
tt_send m Enter
tt_wait_for " Recipients      Letters"

# A letter: the description, then the body typed below the letterhead.
tt_send l Enter
tt_wait_for " Add Letter"
tt_send Enter
tt_wait_for "Enter Description for this Form Letter - Press F1 to Save or ESC to Abort"
tt_send_raw "Spring offer"; tt_send Enter
tt_wait_for "ESC = Abort  F1 = Save"
tt_wait_for "Anne Brown"
tt_send IC C-End End Enter
tt_send_raw "Dear <FIRSTNAME>,"; tt_send Enter
tt_send_raw "<NOTE2>"; tt_send Enter
tt_send_raw "<MYNOTE2>"
tt_send F1
tt_wait_gone "ESC = Abort  F1 = Save"
head_lines=("$(printf '%-30s' 'Anne Brown ')" "$(printf '%-30s' '1 Main St')" "Salem, MA 01970"
  "$(printf '%-18s' '555-0199')" " " "<DATE>" " ")
{ crlf "${head_lines[@]}" "Dear <FIRSTNAME>," "<NOTE2>" "<MYNOTE2>" ""; printf '\x1a'; } >"$TT_DIR/expected.frm"
cmp "$WORK/1.frm" "$TT_DIR/expected.frm" >&2 || tt_fail "1.frm is not the template and the typed lines"
tt_expect_eq "$(cat "$WORK/letter.idx")" "$(printf '%-50s%-12s' 'Spring offer' 1.frm)" "letter.idx"
tt_send Escape
sleep 0.1
tt_wait_for " Recipients      Letters"

# The print run: tag Adams Mary and Smith John (first and last by name).
tt_send p Enter
tt_wait_for " Print Letters"
tt_send Enter
tt_wait_for "TAG Recipients To Receive Letter"
tt_send Space Down Down Space Enter
tt_wait_for "Select Letter To Print"
tt_send Enter
today="$(date +%m-%d-%Y)"
head_lines[5]="$today"
{
  page "${head_lines[@]}" "Dear Mary," "VIP" "see you soon" ""
  page "${head_lines[@]}" "Dear John," "see you soon" ""
} >"$TT_DIR/expected.prn"
wait_size "$PRINTED" "$(stat -c %s "$TT_DIR/expected.prn")"
cmp "$PRINTED" "$TT_DIR/expected.prn" >&2 || tt_fail "the printed bytes differ"
tt_wait_for " Recipients      Letters"

# Deletions: Cole Ed (second by name), then the letter.
tt_send r Enter
tt_wait_for " Add Recipient"
tt_send d Enter
tt_wait_for "TAG Recipients To DELETE"
tt_send Down Space Enter
tt_wait_for "Delete Cole Ed? Y/N"
tt_send y
tt_wait_gone "TAG Recipients To DELETE"
tt_expect_eq "$(stat -c %s "$WORK/recip.dat") $(stat -c %s "$WORK/recip.idx")" "392 60" "two recipients left"
tt_expect_eq "$(cut -c1-10 "$WORK/recip.idx")" "Smith John" "first record kept"
tt_send m Enter
tt_wait_for " Recipients      Letters"
tt_send l Enter
tt_wait_for " Add Letter"
tt_send d Enter
tt_wait_for "TAG Letters To DELETE"
tt_send Space Enter
tt_wait_for "? Y/N"
tt_send y
tt_wait_gone "TAG Letters To DELETE"
tt_expect_eq "$(stat -c %s "$WORK/letter.idx")" 0 "letter.idx left empty"
[[ ! -e "$WORK/1.frm" ]] || tt_fail "1.frm was not deleted"
tt_send Escape
sleep 0.1
tt_wait_for " Recipients      Letters"
tt_send q Enter
tt_wait_exit
leftovers="$(cd "$WORK" && ls | sort | tr '\n' ' ')"
tt_expect_eq "$leftovers" "letter.idx recip.dat recip.idx user.dat " "files at the end of the day"
echo PASS
