// app.shutdown: the end of a run, and the start values of a new one.
//
// Releases what the engine tracks in its globals. Anything a script already
// released is marked gone (id 0) and skipped, so nothing is released twice.
#include "app/shutdown.h"

#include "audio/music.h"
#include "audio/sound.h"
#include "audio/volume.h"
#include "author/devscreen.h"
#include "dialogs/dialogbox.h"
#include "dialogs/dialogcontrol.h"
#include "graphics/effects.h"
#include "graphics/fonttext.h"
#include "graphics/layers.h"
#include "graphics/scriptdraw.h"
#include "graphics/pacing.h"
#include "player/autoskip.h"
#include "player/backlog.h"
#include "player/lasting.h"
#include "player/playersettings.h"
#include "player/settingsscreen.h"
#include "player/saves.h"
#include "player/voice.h"
#include "resources/imagecache.h"
#include "resources/resources.h"
#include "scripts/lua.h"
#include "system/abstraction.h"
#include "system/input.h"
#include "system/notices.h"
#include "variables/variables.h"

void unloadResourcesLogic()
{
    debugWriteln("Exiting. See ya'!");
    endFrame();
    debugWriteln("unloading animations");
    unloadAnimationUI();
    debugWriteln("unloading font");
    releaseFontsAtShutdown();
    debugWriteln("unloading characters");
    releaseCharacterTextures();
    debugWriteln("unloading backgrounds");
    releaseBackgroundTextures();
    // Closing the window would end the dialog images' use as well; releasing
    // them here leaves every texture the engine loaded released by the engine.
    releaseDialogImages();
    releaseSettingsScreen();
}

void shutDownEngine()
{
    endFrame();
    // The script state goes first: the collectors of its objects may still
    // call script functions, and what they load is released below.
    const int scriptKB = scriptMemoryKB();
    luaClose();
    // What the collectors kept, too.
    flushLastingValues(true);
    finishSaveWrites();
    releaseSceneFrame();
    unloadResourcesLogic();
    unloadMusic();
    unloadSounds();
    unloadVoice();
    writeStats(liveTextureCount, scriptKB);
    writeImageLoadStats();
    stopImagePrediction();
    CloseAudioDevice();
    CloseWindow();
}

void resetEngine()
{
    resetEngineState();
    resetResourceCount();
    resetSounds();
    resetVolumes();
    resetLastingValues();
    resetSaves();
    resetBacklog();
    resetAutoSkip();
    resetVoice();
    resetPlayerSettings();
    resetSettingsScreen();
    resetUIAnimation();
    resetDialogBox();
    resetDialogControl();
    resetFontText();
    resetPressCooldown();
    resetScriptHost();
    resetDevScreen();
    resetNotices();
}
