// system.cleanup: shutdown.
#pragma once

// Releases the GPU resources the engine still holds, each once.
void unloadResourcesLogic();
