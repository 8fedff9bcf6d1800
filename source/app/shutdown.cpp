// app.shutdown: releasing what the engine holds.
//
// Releases what the engine tracks in its globals. Anything a script already
// released is marked gone (id 0) and skipped, so nothing is released twice.
#include "app/shutdown.h"

#include "graphics/layers.h"
#include "graphics/pacing.h"
#include "resources/resources.h"
#include "system/abstraction.h"
#include "variables/variables.h"

void unloadResourcesLogic()
{
    debugWriteln("Exiting. See ya'!");
    endFrame();

    debugWriteln("unloading animations");
    for (Texture &frame : framesUI) releaseTexture(frame);
    framesUI.clear();

    debugWriteln("unloading font");
    releaseFont(textFont);

    debugWriteln("unloading characters");
    for (TextureEngine &slot : characterTextures) releaseSlotTexture(slot);

    debugWriteln("unloading backgrounds");
    for (TextureEngine &slot : backgroundTextures) releaseSlotTexture(slot);

    // Closing the window would end the dialog images' use as well; releasing
    // them here leaves every texture the engine loaded released by the engine.
    releaseTexture(dialogBackgroundTex);
    releaseTexture(circle);
}
