# What one keystroke costs on the wire (all the program writes to its
# terminal, recorded by tmux): a character typed in the middle of a line of
# the editor sends at most 25 bytes (the glyph, a cursor move, a colour change
# and the changed digits of "Row n Col m"); moving a pick list's highlight by
# one sends at most two entries' worth (two 36-character entries, each with a
# cursor move and a colour change; the list is long enough that the scroll
# bar's thumb stays where it is for these steps).
#   bash wire_bytes_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
REC="$TT_DIR/wire"

mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
printf '%-50s%-12s' 'Thanks for the visit' '1.frm' >"$WORK/letter.idx"
for i in $(seq 1 30); do printf 'Paragraph %d of the letter, with a few more words to make it long.\r\n' "$i"; done >"$WORK/1.frm"
for i in $(seq 100 399); do
  printf '%-30s%-30s%-20s%-2s%-10s%-18s%-43s%-43s' "Name$i Person" 'Street' 'City' IL 12345 '' '' ''
done >"$WORK/recip.dat"
for i in $(seq 100 399); do printf '%-30s' "Name$i Person"; done >"$WORK/recip.idx"

# bytes_of KEY TEXT: the bytes written for one key, once TEXT shows.
bytes_of() {
  sleep 0.3
  : >"$REC"
  tt_send "$1"
  tt_wait_for "$2"
  sleep 0.3
  stat -c %s "$REC"
}

for term in xterm-256color tmux-256color; do
  TT_TERM=$term tt_start "$PENWRIGHT"
  tt_wait_for " Recipients      Letters"
  tt_record "$REC"

  # Edit Recipient: the pick list of 300 names.
  tt_send Enter
  tt_wait_for " Add Recipient      Edit Recipient"
  tt_send e Enter
  tt_wait_for "Name120 Person"
  for step in 1 2 3; do
    n="$(bytes_of Down "")"
    echo "$term: list highlight down by one: $n bytes"
    ((n > 0 && n <= 2 * (36 + 16))) || tt_fail "$term: moving the highlight by one sent $n bytes"
  done
  tt_send Escape; sleep 0.2
  tt_wait_for " Add Recipient      Edit Recipient"
  tt_send m Enter
  tt_wait_for " Recipients      Letters"

  # The editor, in the middle of paragraph 4.
  tt_send l Enter
  tt_wait_for " Add Letter          Edit Letter"
  tt_send e Enter
  tt_wait_for "Thanks for the visit"
  tt_send Enter
  tt_wait_for "Edit Description for this Form Letter"
  tt_send F1
  tt_wait_for "Paragraph 30"
  sleep 0.3
  tt_send C-Home Down Down Down
  for _ in $(seq 1 12); do tt_send Right; done
  tt_wait_for "Row 4 Col 13"
  col=13
  for ch in x y z; do
    col=$((col + 1))
    n="$(bytes_of "$ch" "Row 4 Col $col")"
    echo "$term: one character typed mid-line: $n bytes"
    ((n > 0 && n <= 25)) || tt_fail "$term: one typed character sent $n bytes"
  done
  tt_wait_for "Paragraph 4 xyzthe letter"   # overtype, the editor's mode at the start
  # Leave without saving (a hangup would keep the changed text for the next run).
  tt_send Escape
  tt_wait_for "Discard changes? Y/N"
  tt_send y
  tt_wait_for " Add Letter          Edit Letter"
done
echo PASS
