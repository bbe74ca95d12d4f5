#pragma once
// Built-in sound effects. The speaker is switched off: only their time passes.
void PlaySound(int effect);
