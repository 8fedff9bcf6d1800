// app.shutdown: the end of a run, and the start values of a new one.
#pragma once

// The whole shutdown, in its order: the script state, then every texture and
// font, the music and the sounds, the run statistics, the audio device and
// the window.
void shutDownEngine();

// Releases the GPU resources the engine still holds, each once (a step of
// shutDownEngine).
void unloadResourcesLogic();

// Every global and every module's private state back to its start value, as
// when the program starts. What they hold is forgotten, not released: that
// is shutDownEngine's. The script state must be closed first (luaClose).
void resetEngine();
