#pragma once
// The form-letter store: letter.idx, the .frm files, the description form and
// the editing screen around the editor.
#include "app/app_state.h"
#include "services/screen_context.h"

void AddLetter(AppState& app, ScreenContext& ctx);
void EditLetter(AppState& app, ScreenContext& ctx);
