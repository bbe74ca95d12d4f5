#pragma once
// Built-in sound effects. The speaker is switched off: only their time passes.
void PlaySound(int effect);

// The effect the widgets and the editor sound when they refuse a key.
inline constexpr int kWarningSound = 11;
