// player.voice: a voice file for each page of a dialog.
//
// A dialog opened by vn.dialog with a list of voices plays the voice of each
// page when the page begins to show, and stops it when the page is left or
// the dialog closes. One voice plays at a time, at the voice volume
// (audio/volume). Auto-advance waits for it (player/autoskip).
#pragma once

#include <raylib.h>

#include <string>
#include <vector>

// The voices of the dialog opened as dialogOpenings reached opening, by page
// (an empty path: no voice on that page).
void setDialogVoices(unsigned long opening, std::vector<std::string> voices);

// The voice path of a page of the dialog showing, or empty text.
const std::string &voiceOfPage(unsigned long opening, int page);

// Plays path as the voice (the one playing stops); empty text only stops.
void playVoice(const std::string &path);
void stopVoice();
bool voicePlaying();

// Releases the voice held (shutdown).
void unloadVoice();

// Forgets the voices and the sound (start values), releasing nothing.
void resetVoice();
