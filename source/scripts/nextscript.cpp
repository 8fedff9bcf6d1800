// scripts.nextscript: the game script that runs next, and when.
#include "scripts/nextscript.h"

#include "resources/imagecache.h"
#include "resources/predictionowner.h"
#include "variables/variables.h"

void predictFirstScripts(const std::string &menuScript, const std::string &dialogEndIndicator,
                         const std::string &dialogBackground, const std::string &firstGameScript)
{
    predictScriptImages(menuScript);
    // The dialog box's two images are predicted under the startup owner, not a script's owner, so
    // dropping a script's predictions does not name them.
    predictImageFiles({dialogEndIndicator, dialogBackground}, startupImagesOwner(), false);
    predictScriptImages(firstGameScript);
}

void chainScript(const std::string &path)
{
    // A chain made twice before the switch: the first one never runs.
    if (luaReload && luaExec != path) dropImagePredictions(scriptImagesOwner(luaExec));
    // The drop above reads luaExec before this overwrites it; the other way round would drop the
    // new chain's predictions instead of the old one's.
    luaExec = path;
    luaReload = true;
    predictScriptImages(luaExec);
}

void startGameScripts(const std::string &firstScript)
{
    // Only luaExec changes here: luaReload is left as it is. For example, if the menu chained
    // "b.lua" and the game starts with "a.lua", b's predictions are dropped.
    if (luaExec != firstScript) dropImagePredictions(scriptImagesOwner(luaExec));
    luaExec = firstScript;
}

void markScriptDue() { luaReload = true; }

void clearScriptDue() { luaReload = false; }

bool scriptDue() { return luaReload; }

const std::string &nextScriptPath() { return luaExec; }

const std::string &takeNextScript()
{
    luaReload = false;
    // The reference is to luaExec itself, so it changes when chainScript or startGameScripts next
    // sets the path.
    return luaExec;
}

void scriptReplaced(const std::string &before, const std::string &path)
{
    // Running the same path again keeps its predictions.
    if (before != path) dropImagePredictions(scriptImagesOwner(before));
}
