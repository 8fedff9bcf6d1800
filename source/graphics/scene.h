// graphics.scene: the engine side of the scene functions.
//
// Background and character layers, the camera glide and the UI frame
// animation, as the script bindings in scripts/scene.cpp drive them. Nothing
// here knows Lua: the bindings read and check the arguments, then call these.
// The per-frame steps (texturesLogic, backgroundLogic, characterLogic,
// cameraGlideStep, playUIAnimation) are declared in gamelogic.h and effects.h.
#pragma once

#include "variables/variables.h"

#include <cstdint>
#include <string>
#include <vector>

//----------------------------------------------------------------------------
// Layers
//----------------------------------------------------------------------------

// The highest slot index a load accepts. A layer array holds every slot up to
// the highest index loaded, so a stray huge index would otherwise allocate
// billions of slots; no game needs more than a few dozen.
constexpr int MAX_LAYER_INDEX = 65535;

// The slot at index, or nullptr when the array has none there.
TextureEngine *layerSlot(std::vector<TextureEngine> &layer, int index);

// First half of a load: grows the array to hold index (0..MAX_LAYER_INDEX) and
// releases the texture the slot holds.
void prepareLayerSlot(std::vector<TextureEngine> &layer, int index);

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
// Camera
//----------------------------------------------------------------------------

// Keeps the camera as it is now for restoreCamera (the first step of a move).
void saveCameraForMove();

// Logs the four values and starts a glide towards them.
void startCameraMove(float x, float y, float zoom, float speed);

// Jumps back to the saved camera; does nothing before the first move.
void restoreCamera();

//----------------------------------------------------------------------------
// UI frame animation
//----------------------------------------------------------------------------

// Loads directory/base-001.png, -002.png, ... as the new framesUI and releases
// the frames it replaces. On failure logs the error and returns false, with
// framesUI unchanged.
bool loadAnimationUI(const std::string &directory, const std::string &baseName);

// Sets frameDuration and logs it.
void setAnimationFrameDuration(float seconds);

// Logs the start of playAnimationUI; with an opacity, also the opacity before.
void announceUIAnimationStart(bool withOpacity);

// Starts the animation; the second form first checks that opacity lies in
// 0..255 (logging an overflow and changing nothing when it does not).
void startUIAnimation();
void startUIAnimation(long long opacity);

// Stops the animation and rewinds it (the frame duration goes back to 0.016).
void stopUIAnimation();

// Releases every frame and empties framesUI.
void unloadAnimationUI();
