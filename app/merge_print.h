#pragma once
// Merge and print: tag recipients, pick a letter, print one merged copy each.
#include "app/app_state.h"
#include "services/screen_context.h"

void PrintLetters(AppState& app, ScreenContext& ctx);
