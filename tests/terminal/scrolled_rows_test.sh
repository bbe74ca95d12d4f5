# Rows that move are scrolled on the real terminal, and what it then shows
# is what a full redraw shows: a pick list of varied names scrolled by Down
# and Up beside the boxes of the screen behind it, and the lines of the
# editor moved by a wrapped word, each compared cell by cell with the screen
# redrawn whole after a resize (a blank's foreground colour aside, which
# does not show, and the colour of the blanks that end a row, which tmux
# does not capture where they were erased). Under tmux's own TERM, xterm's, and screen's, which does
# not say that the terminal erases in colour. Prints the bytes per Down.
#   bash scrolled_rows_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
REC="$TT_DIR/wire"
PY=/usr/bin/python3
[[ -x "$PY" ]] || PY=python3

mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
printf '%-50s%-12s' 'Thanks for the visit' '1.frm' >"$WORK/letter.idx"
for i in $(seq 1 30); do printf 'Paragraph %d of the letter, with a few more words.\r\n' "$i"; done >"$WORK/1.frm"
last=(Smith miller Brown Jones garcia Davis Wilson Moore taylor Clark Lewis)
first=(Anna Bert Carl dora Emil fritz Gina Hans Ida jan Karl Lena)
for i in $(seq 100 399); do
  name="${last[$((i * 7 % 11))]}$((i * 37 % 997)) ${first[$((i * 5 % 12))]}"
  printf '%-30s%-30s%-20s%-2s%-10s%-18s%-43s%-43s' "$name" 'Street' 'City' IL 12345 '' '' ''
done >"$WORK/recip.dat"
for i in $(seq 100 399); do printf '%-30s' "${last[$((i * 7 % 11))]}$((i * 37 % 997)) ${first[$((i * 5 % 12))]}"; done >"$WORK/recip.idx"

# The screen as cells (glyph, colours), a blank's foreground left out.
cells() {
  "$PY" -c '
import re, sys
rows, fg, bg, attrs = [], "39", "49", set()
for line in sys.stdin.read().split("\n")[:25]:
    row, i = [], 0
    while i < len(line):
        m = re.match(r"\x1b\[([0-9;:]*)m", line[i:])
        if m:
            p = [int(x) if x else 0 for x in re.split("[;:]", m.group(1) or "0")]
            k = 0
            while k < len(p):
                v = p[k]
                if v == 0: fg, bg, attrs = "39", "49", set()
                elif v in (38, 48): (fg, bg) = (str(p[k + 2]), bg) if v == 38 else (fg, str(p[k + 2])); k += 2
                elif 30 <= v <= 37 or 90 <= v <= 97 or v == 39: fg = str(v)
                elif 40 <= v <= 47 or 100 <= v <= 107 or v == 49: bg = str(v)
                else: attrs.add(v)
                k += 1
            i += m.end()
            continue
        ch = line[i]
        shown = ch == " " and not attrs & {4, 7}
        row.append((ch, None if shown else fg, bg, tuple(sorted(attrs - {1, 5} if shown else attrs))))
        i += 1
    rows.append(row)
# tmux leaves out the erased blanks at the end of a row when it captures:
# blanks there count as the terminal'"'"'s own, as do the ones it leaves out.
for row in rows:
    row.extend([(" ", None, "49", ())] * (80 - len(row)))
    for k in range(len(row) - 1, -1, -1):
        if row[k][0] != " " or row[k][3]:
            break
        row[k] = (" ", None, "49", ())
for r, row in enumerate(rows):
    print(r + 1, " ".join(repr(c) for c in row))
'
}

# same_as_redrawn WHAT: the screen now equals the screen after a full redraw.
same_as_redrawn() {
  sleep 0.3
  local before after
  before="$(tt_screen_colours | cells)"
  tt_resize 81 25
  sleep 0.3
  tt_resize 80 25
  sleep 0.5
  after="$(tt_screen_colours | cells)"
  if [[ "$before" != "$after" ]]; then
    "$PY" -c '
import sys
a, b = (open(f).read().split("\n") for f in sys.argv[1:3])
for x, y in zip(a, b):
    if x != y:
        xs, ys = x.split(") ("), y.split(") (")
        cols = [str(k + 1) + ": " + p + " / " + q for k, (p, q) in enumerate(zip(xs, ys)) if p != q]
        print("row", x.split()[0], "scrolled / redrawn:", "; ".join(cols[:4]))
' <(echo "$before") <(echo "$after") | head -4 >&2
    tt_fail "$1: the scrolled screen differs from the screen redrawn whole"
  fi
}

for term in tmux-256color xterm-256color screen-256color; do
  TT_TERM=$term tt_start "$PENWRIGHT"
  tt_wait_for " Recipients      Letters"

  tt_send Enter
  tt_wait_for " Add Recipient      Edit Recipient"
  tt_send e Enter
  tt_wait_for "Select Recipient to EDIT"
  sleep 0.5
  for _ in $(seq 1 20); do tt_send Down; done
  sleep 0.5
  : >"$REC"
  tt_record "$REC"
  sleep 0.3
  for _ in $(seq 1 30); do tt_send Down; sleep 0.03; done
  sleep 0.5
  echo "$term: $(($(stat -c %s "$REC") / 30)) bytes per Down while the list scrolls"
  same_as_redrawn "$term: Down"
  for _ in $(seq 1 25); do tt_send Up; sleep 0.03; done
  same_as_redrawn "$term: Up"
  tt_send Escape; sleep 0.2
  tt_wait_for " Add Recipient      Edit Recipient"
  tt_send m Enter
  tt_wait_for " Recipients      Letters"

  # A word typed at the end of paragraph 3 wraps; the lines below move down.
  tt_send l Enter
  tt_wait_for " Add Letter          Edit Letter"
  tt_send e Enter
  tt_wait_for "Thanks for the visit"
  tt_send Enter
  tt_wait_for "Edit Description for this Form Letter"
  tt_send F1
  tt_wait_for "Paragraph 30"
  sleep 0.3
  tt_send C-Home Down Down End
  tt_wait_for "Row 3 Col 50"
  tt_send_raw " and a few words that wrap"
  tt_wait_for "Row 4 "
  same_as_redrawn "$term: a wrapped word"
  tt_send Escape
  tt_wait_for "Discard changes? Y/N"
  tt_send y
  tt_wait_for " Add Letter          Edit Letter"
done
echo PASS
