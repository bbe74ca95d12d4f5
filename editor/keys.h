#pragma once
// The editing keys: what each key string does to the text and the cursor.
#include "editor/edit_state.h"

namespace editor {

// Acts on st.key. Keys without an action do nothing. Sets the redraw and
// reflow flags for the loop to act on; typing reflows and draws at once.
void ActOnKey(EditState& st);

}  // namespace editor
