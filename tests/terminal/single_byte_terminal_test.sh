# A terminal whose locale is not UTF-8 (the C locale here): each byte from
# 0x80 on that the locale leaves undefined is taken as the code page 437
# character of that code, and byte 255 (the editor's paragraph mark) is
# refused; nothing locks the input.
#   bash single_byte_terminal_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
mkdir -p "$WORK"
printf '%-196s' "Brown Anne" >"$WORK/user.dat"

TT_LOCALE=C tt_start "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
tt_send l Enter
tt_wait_for " Add Letter"
tt_send Enter
tt_wait_for "Enter Description for this Form Letter"
# "Caf" 0x82 (e acute in code page 437), 0xFF refused, "s" 0x81 (u umlaut).
tt_send_raw "Caf"
tmux_ send-keys -t "$TT_TARGET" -H 82 ff || tt_fail "send-keys -H"
tt_send_raw "s M"
tmux_ send-keys -t "$TT_TARGET" -H 81 || tt_fail "send-keys -H"
tt_send_raw "ller"
tt_wait_for "s Muller"  # the C locale shows ASCII look-alikes
tt_send Enter
tt_wait_for "ESC = Abort  F1 = Save"
tt_send F1
tt_wait_for " Add Letter"
description="$(head -c 50 "$WORK/letter.idx")"
[[ "$description" == "$(printf '%-50s' $'Caf\x82s M\x81ller')" ]] || tt_fail "description saved as: $description"
tt_send Escape
sleep 0.1
tt_wait_for " Recipients      Letters"
tt_send q Enter
tt_wait_exit
echo "ok"
