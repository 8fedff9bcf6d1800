// app.menu: the hello screen and the menu phase.
#pragma once

// Start-up step before the first menu frame: no video is playing.
void helloScreen();

// Runs the menu script and its frames until the state is no longer 1.
// Returns an EngineExitCodes value.
int showMainMenu();

// One menu frame.
void menuFrame();
