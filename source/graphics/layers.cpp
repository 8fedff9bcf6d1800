// PLACEHOLDER: layers not built yet.
#include "graphics/gamelogic.h"
void texturesLogic(std::vector<TextureEngine> &) {}
void backgroundLogic() { texturesLogic(backgroundTextures); }
void characterLogic() { texturesLogic(characterTextures); }
void cameraGlideStep() {}
