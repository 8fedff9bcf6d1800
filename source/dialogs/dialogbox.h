// dialogs.dialogbox: the dialog box, its choice window and the nine-slice panel.
#pragma once

#include <raylib.h>

#include <string>
#include <vector>

void draw9SliceTexture(Texture tex, Rectangle dest, int borderSize, Color tint);

void displayDialog(const std::vector<std::string> &pages, const std::vector<std::string> &choices,
                   int &selectedChoice, int choicePage, Font dialogFont, bool *showDialog,
                   const float &textSpeed, Texture circle, Texture dialogBackgroundTex, float scale);
