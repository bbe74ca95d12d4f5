#pragma once
// The recipients sub-menu's add and edit, and the eight-field data-entry
// form, which the sender's personal data uses too. The records themselves are
// kept by the recipient store (recipient_store.h).
#include "app/stores/app_state.h"
#include "services/screen_context.h"

// Recipients sub-menu items 1 and 2.
void AddRecipient(AppState& app, ScreenContext& ctx);
void EditRecipient(AppState& app, ScreenContext& ctx);

// Draws the form: the field box, the header box with the add or edit header
// (by recipientEditing) and the eight labels.
void RecipientForm(const AppState& app, ScreenContext& ctx);
// Shows and edits the eight fields of `record` in place: 1 when saved with
// F1, 0 when left with ESC.
int EnterPersonFields(PersonRecord& record, ScreenContext& ctx);
