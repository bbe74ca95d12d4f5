# The full-screen program in the user's data directory, in a real terminal:
# a first start in a directory without user.dat asks for the personal data
# and keeps it in ~/.local/share/penwright (made with mode 0700), the next
# start finds it there, and a directory holding user.dat is used as it is.
#   bash app_data_directory_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
HOME_DIR="$TT_DIR/home"
DATA="$HOME_DIR/.local/share/penwright"
MENU=" Recipients      Letters         Process         User            Quit"

start() {
  tt_start env -u PENWRIGHT_DIR -u XDG_DATA_HOME HOME="$HOME_DIR" sh -c '"$0"; echo "status $?"; exec sleep 60' \
    "$PENWRIGHT"
}

start
tt_wait_for "Enter Your Personal Data - Press F1 to Save or ESC to Abort"
tt_send_raw "Writer Wendy"
tt_send F1
tt_wait_for "$MENU"
tt_expect_eq "$(stat -c %s "$DATA/user.dat" 2>/dev/null)" 196 "user.dat in the user's data directory"
for dir in "$HOME_DIR/.local" "$HOME_DIR/.local/share" "$DATA"; do
  tt_expect_eq "$(stat -c %a "$dir")" 700 "mode of $dir"
done
[[ -z "$(ls -A "$WORK")" ]] || tt_fail "files in the current directory: $(ls -A "$WORK")"
tt_send q Enter
tt_wait_for "status 0"

# The second start goes straight to the menu.
start
tt_wait_for "$MENU"
tt_send q Enter
tt_wait_for "status 0"

# A directory that holds user.dat is the data directory, as it always was.
printf '%-196s' "Elsewhere Ella" >"$WORK/user.dat"
start
tt_wait_for "$MENU"
tt_send u Enter
tt_wait_for "Elsewhere Ella"
tt_send Escape
tt_wait_gone "Elsewhere Ella"
tt_send q Enter
tt_wait_for "status 0"
echo PASS
