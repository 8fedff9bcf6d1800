// PLACEHOLDER: dialog box not built yet.
#include "dialogs/dialogbox.h"
#include "graphics/gamelogic.h"
void draw9SliceTexture(Texture, Rectangle, int, Color) {}
void displayDialog(const std::vector<std::string> &, const std::vector<std::string> &, int &, int, Font, bool *,
                   const float &, Texture, Texture, float) {}
void dialogLogic() {}
