// PLACEHOLDER: sound effects not built yet.
#include "graphics/effects.h"
void playSfx(const std::string &) {}
void stopSfx() {}
void unloadSounds() {}
