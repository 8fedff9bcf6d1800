// system.cleanup: shutdown.
//
// Releases what the engine tracks in its globals. Anything a script already
// released is marked gone (id 0) and skipped, so nothing is released twice.
#include "system/cleanup.h"

#include "system/abstraction.h"
#include "variables/variables.h"

void unloadResourcesLogic()
{
    debugWriteln("Exiting. See ya'!");
    EndDrawing();

    debugWriteln("unloading animations");
    for (Texture &frame : framesUI) releaseTexture(frame);
    framesUI.clear();

    debugWriteln("unloading font");
    if (textFont.texture.id != 0 || textFont.glyphs != nullptr) UnloadFont(textFont);
    textFont = Font{};

    debugWriteln("unloading characters");
    for (TextureEngine &slot : characterTextures) releaseSlotTexture(slot);

    debugWriteln("unloading backgrounds");
    for (TextureEngine &slot : backgroundTextures) releaseSlotTexture(slot);
}
