// app.shutdown: releasing what the engine holds.
#pragma once

// Releases the GPU resources the engine still holds, each once.
void unloadResourcesLogic();
