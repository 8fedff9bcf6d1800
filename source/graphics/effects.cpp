// PLACEHOLDER: UI animation not built yet.
#include "graphics/effects.h"
int screenWidth = 0;
int screenHeight = 0;
std::vector<Texture> loadAnimationFramesUI(const std::string &, const std::string &) { return {}; }
void playUIAnimation(std::vector<Texture> &, uint8_t) {}
