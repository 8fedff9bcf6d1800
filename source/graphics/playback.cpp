// PLACEHOLDER: video player not built yet.
#include "graphics/playback.h"
void playVideo(const std::string &) {}
