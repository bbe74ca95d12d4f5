#include "services/sound.h"

void PlaySound(int) {}
