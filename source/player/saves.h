// player.saves: save slots, for the games that ask.
//
// A save is one file, SLOT.save in the saves folder of the game's data folder
// (player/lasting's dataFolder): the author's checkpoint name and playthrough
// values, what the engine owns of the scene (the script running, the
// backgrounds and characters with their places, the camera, the music, the
// dialog open with its page and its choice window), the date, and a small PNG
// of the frame. A slot is a number from 1 or a short name (letters, digits,
// '-' and '_').
//
// Saving takes the state when asked and the frame's pixels at the end of that
// frame (savesFrameEnd); a worker thread shrinks the pixels, encodes the PNG
// and writes the file atomically (temporary file, fsync, rename), so the main
// thread pays for one read of the screen only. A process killed at any
// instant leaves the slot's old file or its new one.
//
// Loading reads and checks the file at once (a damaged or foreign file is
// refused with one line, and the game goes on as it was), then the saved
// script runs at the next frame with the checkpoint and the values in hand;
// once its top level has run, the engine puts its part of the scene back as
// it was saved.
#pragma once

#include "player/lasting.h"

#include <raylib.h>

#include <string>
#include <string_view>
#include <vector>

//----------------------------------------------------------------------------
// The save record and its file form
//----------------------------------------------------------------------------

// A background or character slot as saved: where its image came from and how
// it is placed. scaleFactor is the script's factor (the window scale apart).
struct SavedLayerSlot {
    int index = 0;
    std::string path;
    float x = 0, y = 0, width = 0, height = 0;
    float scaleFactor = 1;
    Color color = {255, 255, 255, 255};
    bool shown = false;
    float alpha = 0, fadeSpeed = 9;
};

struct SaveRecord {
    long long time = 0; // seconds since 1970, UTC
    std::string script;
    std::string checkpoint;
    LastingValues values;

    Camera2D camera = {};
    Camera2D oldCamera = {};
    float cameraTargetX = 0, cameraTargetY = 0, cameraTargetZoom = 1, cameraMoveSpeed = 0;
    bool cameraMoving = false;

    std::vector<SavedLayerSlot> backgrounds, characters;

    std::string musicPath; // empty: no music
    bool musicPlaying = false;
    float musicSeconds = 0;

    bool dialogOpen = false;
    std::vector<std::string> pages, choices, voices;
    int page = 0, choicePage = 0, selected = 0;
    float typingSpeed = 0, charactersPerSecond = 0, progress = 0;
    bool typed = false;

    int thumbnailWidth = 0, thumbnailHeight = 0;
    std::string thumbnail; // PNG bytes; empty when none
};

// Largest save file read back; the values alone may take 16 MiB.
constexpr size_t SAVE_MAX_BYTES = LASTING_MAX_BYTES + (size_t{8} << 20);

// The file form, and back. decodeSave gives false with why set ("not an Emaki
// save", "made by a newer Emaki (save version N)", "damaged: ...") for
// anything else than what encodeSave writes; out is left untouched then.
// With headerOnly, the values, the scene and the thumbnail are passed over
// (the listing); the checksum is checked all the same.
std::string encodeSave(const SaveRecord &save);
bool decodeSave(std::string_view bytes, SaveRecord &out, std::string &why, bool headerOnly = false);

// Reads and decodes the save file at path; false with why set when it is
// missing ("no such file"), unreadable or refused by decodeSave.
bool readSave(const std::string &path, SaveRecord &out, std::string &why, bool headerOnly = false);

// Whether name is a slot's name: 1 to 32 letters, digits, '-' or '_', and a
// number without leading zeros when it starts with a digit.
bool validSlotName(std::string_view name);

// The folder the saves are kept in, and a slot's file (empty without a data
// folder).
std::string savesFolder();
std::string saveFilePath(const std::string &slot);

//----------------------------------------------------------------------------
// Saving, loading, listing
//----------------------------------------------------------------------------

// Saves the state now into slot; the file is written once the frame has been
// drawn. checkpoint empty: the current checkpoint. False with why set when no
// game is running or the folder cannot be written (one line on the console
// as well).
bool saveGame(const std::string &slot, const std::string &checkpoint, std::string &why);

// Reads slot and makes its script due with the checkpoint and values; from
// the menu, the game phase starts with it. False with why set (and one line
// on the console) when the slot is empty, damaged or foreign.
bool loadGame(const std::string &slot, std::string &why);

// A load made by the script or the save screen while the game plays: the
// saved script the game frame chains to, once (true with script set).
bool loadChainDue(std::string &script);

// A load is read and its script not started yet (from the menu: the game
// phase is due).
bool loadWaiting();

// What the listing and the save/load screen show of a slot.
struct SlotInfo {
    std::string slot;
    std::string script, checkpoint;
    long long time = 0;
    std::string damaged; // why the file cannot be loaded; empty when it can
};

// Every slot with a file, numbers first in order, then names in order.
std::vector<SlotInfo> listSaves();

// Removes the slot's file; false when there was none.
bool deleteSave(const std::string &slot);

// The slot's thumbnail as PNG bytes (empty when none), read from its file.
std::string saveThumbnail(const std::string &slot);

// The checkpoint the running script was loaded at or set last; empty for none.
const std::string &currentCheckpoint();
void setCheckpoint(const std::string &name);

// The date of a save as the player's clock shows it: "2026-12-17 19:30".
std::string saveDateText(long long time);

//----------------------------------------------------------------------------
// The game phase's hooks
//----------------------------------------------------------------------------

// The first game script of a game phase: the loaded save's when a load from
// the menu is waiting, else the settings' SCRIPT.
std::string firstGameScript(const std::string &settingsScript);

// Before a game script's top level runs: the checkpoint of a load made for
// it, or none.
void beginGameScript(const std::string &path);

// After its top level ran: the engine's part of a loaded scene put back.
void endGameScriptStart();

// At the end of a game frame, before the screens drawn over the scene: the
// pixels of a save asked for in the frame are read; finished writes are
// reported.
void savesFrameEnd();

// The save screen keeps the scene as it was when the screen opened: the
// pixels are read at this frame's end, and saves made until the release take
// them instead of a frame with the screen over it.
void holdSceneFrame();
void releaseSceneFrame();

// Waits for the save being written (shutdown, and before a listing reads the
// files).
void finishSaveWrites();

// Start values; a write in progress is waited for.
void resetSaves();
