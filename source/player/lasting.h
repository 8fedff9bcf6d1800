// player.lasting: values a game keeps for its player, on the player's disk.
//
// Two sets of named values: the playthrough's (kept across loadScript and
// after the game closes, until the script clears them) and the persistent
// ones (kept across playthroughs: endings seen, a gallery). A value is a
// boolean, an integer, a number, a text or a table of them. Each set is one
// file in the game's data folder (dataFolder), never in the game folder.
//
// Files are read the first time a set is used and written at the end of a
// frame in which it changed, atomically: a temporary file is written,
// flushed to the disk and renamed over the old one, so a process killed at
// any instant leaves the old file or the new one. A damaged or foreign file
// is reported in one line, kept aside as NAME.damaged, and the set starts
// empty; a folder that cannot be made or written is reported once and the
// values last until the game closes.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct LastingValue {
    enum Kind : unsigned char { Boolean, Integer, Number, Text, Table };
    Kind kind = Boolean;
    bool flag = false;
    long long integer = 0;
    double number = 0.0;
    std::string text;
    std::vector<LastingValue> keys, values; // a table's entries, in pairs
};

using LastingValues = std::map<std::string, LastingValue, std::less<>>;

// Deepest table nesting a value may have, and the most bytes a set may hold
// once encoded.
constexpr int LASTING_MAX_DEPTH = 64;
constexpr size_t LASTING_MAX_BYTES = size_t{16} << 20;

// The file form of a set, and back. decodeLastingValues gives false with why
// set ("not an Emaki values file", "damaged: ...") for anything else than
// what encodeLastingValues writes; out is left untouched then.
std::string encodeLastingValues(const LastingValues &values);
bool decodeLastingValues(std::string_view bytes, LastingValues &out, std::string &why);

// Bytes the value takes in the file form (its name not counted).
size_t lastingValueBytes(const LastingValue &value);

// The game's data folder: $XDG_DATA_HOME/emaki/<id> ($HOME/.local/share when
// XDG_DATA_HOME is unset or relative). Empty when neither gives a folder.
// The id is gameId made safe as a folder name.
std::string dataFolder(const std::string &gameId);
std::string safeFolderName(const std::string &gameId);

// The game's identity: the GAME_ID setting, else the window title.
std::string gameIdentity();

// Makes folder and its parents (0755); false with why set when one cannot be
// made or a part of the path is not a folder.
bool makeFolders(const std::string &folder, std::string &why);

// Writes bytes to path atomically (temporary file beside it, fsync, rename,
// fsync of the folder), making the folder first. False with why set on any
// failure, the old file untouched.
bool writeFileAtomically(const std::string &path, std::string_view bytes, std::string &why);

// The third set, Read, is the pages this player has read (player/autoskip);
// it is written at most every READ_WRITE_SECONDS, and at shutdown. The
// fourth, Settings, is what the player chose on the settings screen
// (player/settingsscreen).
enum class LastingSet { Playthrough, Persistent, Read, Settings };
constexpr double READ_WRITE_SECONDS = 2.0;

// The set, read from its file the first time it is asked for.
LastingValues &lastingValues(LastingSet set);

// Marks the set changed: it is written at the next flushLastingValues.
void lastingValuesChanged(LastingSet set);

// Writes every changed set (the end of each frame, and shutdown: all).
void flushLastingValues(bool all = false);

// Forgets every set and the folder (start values), writing nothing.
void resetLastingValues();
