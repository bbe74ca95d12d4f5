# Text from outside code page 437 in a real terminal: a line pasted into a
# new letter (bracketed paste, as the terminal sends it) and a name typed
# into its description are saved whole, each character as code page 437
# has it or as its look-alike; an emoji is left out and the rest goes in.
#   bash paste_characters_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
mkdir -p "$WORK"
printf '%-196s' "Brown Anne" >"$WORK/user.dat"

tt_start "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
tt_send l Enter
tt_wait_for " Add Letter"
tt_send Enter
tt_wait_for "Enter Description for this Form Letter"
tt_send_raw "Gala "
tt_send_raw $'\u2013 \u0141\u00f3d\u017a'
tt_send Enter
tt_wait_for "ESC = Abort  F1 = Save"

# The end of the letterhead, a new paragraph, then the paste.
tt_send C-End End Enter
line=$'It\u2019s a \u201cgreat\u201d event \u2013 don\u2019t miss it\u2026 Price: \u20ac20'
tmux_ set-buffer -b chars -- "$line" || tt_fail "set-buffer"
tmux_ paste-buffer -p -d -b chars -t "$TT_TARGET" || tt_fail "paste-buffer"
tt_wait_for "don't miss it... Price: EUR20"
tt_send Enter
tt_send_raw $'Smile \U0001F600 please'
tt_wait_for "Smile  please"
tt_send F1
tt_wait_for " Add Letter"

expected=$'It\'s a "great" event - don\'t miss it... Price: EUR20\r\nSmile  please\r\n'
grep -qaF -- "$expected" "$WORK/1.frm" || { od -c "$WORK/1.frm" | tail -8 >&2; tt_fail "the pasted line is not whole in 1.frm"; }
description="$(head -c 50 "$WORK/letter.idx")"
[[ "$description" == "$(printf '%-50s' $'Gala - L\xa2dz')" ]] || tt_fail "description saved as: $description"

tt_send Escape
sleep 0.1
tt_wait_for " Recipients      Letters"
tt_send q Enter
tt_wait_exit
echo "ok"
