// graphics.layers: background and character layers.
//
// Each layer is an array of slots addressed by the script's index; the
// script bindings in scripts/scene.cpp read and check the arguments, then call
// these. Nothing here knows Lua. Every frame texturesLogic fades and draws a
// layer.
#pragma once

#include "variables/variables.h"

#include <cstdint>
#include <string>
#include <vector>

//----------------------------------------------------------------------------
// Fade and draw, once per frame
//----------------------------------------------------------------------------

// Fades and draws one layer array in index order.
void texturesLogic(std::vector<TextureEngine> &layer);
void backgroundLogic();
void characterLogic();

//----------------------------------------------------------------------------
// Loading, showing, hiding
//----------------------------------------------------------------------------

// The highest slot index a load accepts. A layer array holds every slot up to
// the highest index loaded, so a stray huge index would otherwise allocate
// billions of slots; no game needs more than a few dozen.
constexpr int MAX_LAYER_INDEX = 65535;

// Releases a slot's texture once and marks it gone.
void releaseSlotTexture(TextureEngine &slot);

// First half of a load: grows the layer to hold index (0..MAX_LAYER_INDEX) and
// releases the texture the slot holds.
void prepareBackgroundSlot(int index);
void prepareCharacterSlot(int index);

// Second half of a load into a slot prepared above. A background keeps its
// size, position and fade; a character takes the new size and fades out.
void loadBackgroundTexture(int index, const char *path);
void loadCharacterTexture(int index, const char *path);

// The colour argument of drawCharacter: fromTable is false when the call did
// not have exactly five arguments (white), hasAlpha is false when the table's
// field a was nil (the slot's alpha component is kept).
struct CharacterTint {
    bool fromTable = false;
    uint8_t r = 0, g = 0, b = 0;
    bool hasAlpha = false;
    uint8_t a = 0;
};

// A slot put back as a save holds it: the image at path loaded into the slot
// at index, placed, tinted and faded as placed says.
void restoreBackgroundSlot(int index, const std::string &path, const TextureEngine &placed);
void restoreCharacterSlot(int index, const std::string &path, const TextureEngine &placed);

// Show a slot at (x, y) with the script's scale factor; log a line naming the
// function and the index when there is no such slot.
void showBackground(int index, float x, float y, double scaleFactor);
void showCharacter(int index, double x, double y, double scaleFactor, const CharacterTint &tint, int argumentCount);

// Fade a slot out, or release its texture at once.
void hideBackground(int index);
void unloadBackgroundSlot(int index);
void hideCharacter(int index);
void unloadCharacterSlot(int index);

//----------------------------------------------------------------------------
// Between scripts and at shutdown
//----------------------------------------------------------------------------

// Between scripts: every slot hidden and released, both layers emptied.
void clearLayers();

// At shutdown: one layer's textures released (the slots stay, empty).
void releaseCharacterTextures();
void releaseBackgroundTextures();
