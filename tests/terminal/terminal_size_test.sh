# The program in an 80x24 terminal and in a 100x30 one, against the same
# session in 80x25. In 24 rows, rows 1-23 are always as in 25, and the last
# row shows row 25 (descriptions, status) unless the cursor is on row 24; every
# key still works. In 100x30 the screen is centred, the margin cleared, and a
# click on a menu item picks it.
#   bash terminal_size_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
SHOTS="$TT_DIR/shots"
mkdir -p "$SHOTS"

fresh_files() {
  rm -rf "$WORK"
  mkdir -p "$WORK"
  printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
  printf '%-50s%-12s' 'Thanks for the visit' '1.frm' >"$WORK/letter.idx"
  {
    printf 'Dear <NAME>,\r\n'
    for i in $(seq 1 30); do printf 'Paragraph %d of the letter.\r\n' "$i"; done
  } >"$WORK/1.frm"
}

# shot NAME: keeps the screen and the cursor's row (0 when hidden) as they are now.
shot() {
  tt_screen >"$SHOTS/$SIZE.$1"
  if [[ "$(tt_flag cursor_flag)" == 1 ]]; then tt_flag cursor_y >"$SHOTS/$SIZE.$1.cursor"; else echo -1 >"$SHOTS/$SIZE.$1.cursor"; fi
}

# The same session in every size: menus, a form, a list, the editor.
session() {
  SIZE="$1x$2"
  fresh_files
  TT_COLS=$1 TT_ROWS=$2 TT_TERM=xterm-256color tt_start "$PENWRIGHT"
  tt_wait_for " Recipients      Letters"
  sleep 0.2; shot menu
  tt_send Right
  tt_wait_for "Add / Edit / Delete Form Letters"
  sleep 0.2; shot menu-letters
  tt_send Left Enter
  tt_wait_for " Add Recipient      Edit Recipient"
  tt_send Enter
  tt_wait_for "Enter Recipients Data - Press F1 to Save or ESC to Abort"
  tt_send_raw "Smith John"; tt_send Enter
  sleep 0.2; shot form
  tt_send F1
  tt_wait_gone "Enter Recipients Data"
  tt_wait_for " Add Recipient      Edit Recipient"
  tt_send m Enter
  tt_wait_for " Recipients      Letters"
  tt_send l Enter
  tt_wait_for " Add Letter          Edit Letter"
  tt_send e Enter
  tt_wait_for "Thanks for the visit"
  sleep 0.2; shot list
  tt_send Enter
  tt_wait_for "Edit Description for this Form Letter"
  tt_send F1
  tt_wait_for "Paragraph 30"
  sleep 0.3              # the editor's queued PgDn keys replace any typed ahead
  tt_send C-Home
  tt_wait_cell 3 2 "Paragraph 1 "
  sleep 0.2; shot editor-top
  for _ in $(seq 1 22); do tt_send Down; done
  sleep 0.2; shot editor-row24
  tt_send End
  tt_send_raw " typed"
  tt_send Down
  sleep 0.2; shot editor-scrolled
  tt_send F1
  tt_wait_gone "Paragraph 30"
  local deadline=$((SECONDS + TT_TIMEOUT))
  until grep -qF "typed" "$WORK/1.frm"; do
    ((SECONDS <= deadline)) || tt_fail "$SIZE: the text typed in the editor was not saved"
    sleep 0.05
  done
  cp "$WORK/recip.idx" "$SHOTS/$SIZE.recip.idx"
}

session 80 25
session 80 24

# Rows 1-23 are as in 80x25; the last row is row 25 or, with the cursor on
# row 24, row 24 (the editor's last text row).
[[ "$(cat "$SHOTS/80x25.editor-row24.cursor") $(cat "$SHOTS/80x25.menu.cursor")" == "23 -1" ]] ||
  tt_fail "the session did not reach the cases it is meant to show"
for name in menu menu-letters form list editor-top editor-row24 editor-scrolled; do
  full="$SHOTS/80x25.$name" short="$SHOTS/80x24.$name"
  diff <(sed -n 1,23p "$full") <(sed -n 1,23p "$short") >/dev/null ||
    { diff "$full" "$short" >&2; tt_fail "80x24 $name: rows 1-23 differ from 80x25"; }
  last=25
  (($(cat "$full.cursor") == 23)) && last=24
  tt_expect_eq "$(sed -n 24p "$short")" "$(sed -n ${last}p "$full")" "80x24 $name: the last row"
done
cmp -s "$SHOTS/80x25.recip.idx" "$SHOTS/80x24.recip.idx" || tt_fail "80x24: the form saved something else"

# 100x30: centred, margins cleared, clicks translated.
SIZE=100x30
fresh_files
TT_COLS=100 TT_ROWS=30 TT_TERM=xterm-256color tt_start "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
sleep 0.2; shot menu
# columns FROM LENGTH of each line (characters, not bytes)
columns() { while IFS= read -r line; do printf '%s\n' "${line:$1:$2}"; done; }
trimmed() { sed 's/ *$//'; }
diff <(sed -n 3,27p "$SHOTS/100x30.menu" | columns 10 80 | trimmed) <(trimmed <"$SHOTS/80x25.menu") >/dev/null ||
  { cat "$SHOTS/100x30.menu" >&2; tt_fail "100x30: the screen is not the 80x25 one centred"; }
[[ -z "$(sed -n '1,2p;28,30p' "$SHOTS/100x30.menu" | tr -d ' \n')" ]] || tt_fail "100x30: rows around the screen not cleared"
[[ -z "$( (columns 0 10 <"$SHOTS/100x30.menu"; columns 90 10 <"$SHOTS/100x30.menu") | tr -d ' \n')" ]] ||
  tt_fail "100x30: columns around the screen not cleared"
# Letters is at row 1, column 20 of the screen: row 3, column 30 of the terminal.
tt_send_raw $'\e[<0;30;3M'; tt_send_raw $'\e[<0;30;3m'
tt_wait_for " Add Letter          Edit Letter"
echo PASS
