// graphics.layers: background and character layers.
//
// Each layer is an array of slots addressed by the script's index. A slot
// owns its texture from the load until an unload, a reload, the reset between
// scripts or shutdown; every release leaves texture id 0 behind, so nothing is
// drawn or released after its release. Every frame texturesLogic moves each
// slot's fade towards shown or hidden and draws the visible ones in index
// order, so a higher index covers a lower one and characters cover backgrounds.
#include "graphics/layers.h"

#include "resources/resources.h"
#include "system/abstraction.h"
#include "system/clock.h"

#include <algorithm>
#include <cmath>

//----------------------------------------------------------------------------
// Fade and draw
//----------------------------------------------------------------------------

void texturesLogic(std::vector<TextureEngine> &layer)
{
    float dt = clockFrameTime();
    for (TextureEngine &slot : layer) {
        if (slot.drawTexture && slot.alpha < 1.0f) {
            slot.alpha += dt * slot.fadeSpeed;
            if (slot.alpha > 1.0f) slot.alpha = 1.0f;
        } else if (!slot.drawTexture && slot.alpha > 0.0f) {
            slot.alpha -= dt * slot.fadeSpeed;
            if (slot.alpha < 0.0f) slot.alpha = 0.0f;
        }
        // An empty slot (never loaded, unloaded, or a failed load) still
        // fades, but there is nothing to draw.
        if (!(slot.alpha > 0.0f) || slot.texture.id == 0) continue;

        Color tint = slot.color;
        tint.a = static_cast<unsigned char>(std::min(slot.alpha, 1.0f) * 255.0f);
        Vector2 position = {slot.x - (slot.width * slot.scale) / 2.0f, slot.y - (slot.height * slot.scale) / 2.0f};
        DrawTextureEx(slot.texture, position, 0.0f, slot.scale, tint);
    }
}

void backgroundLogic() { texturesLogic(backgroundTextures); }

void characterLogic() { texturesLogic(characterTextures); }

//----------------------------------------------------------------------------
// Loading
//----------------------------------------------------------------------------

namespace {

// The slot at index, or nullptr when the array has none there.
TextureEngine *layerSlot(std::vector<TextureEngine> &layer, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= layer.size()) return nullptr;
    return &layer[static_cast<size_t>(index)];
}

} // namespace

void releaseSlotTexture(TextureEngine &slot) { releaseTexture(slot.texture); }

namespace {

void prepareLayerSlot(std::vector<TextureEngine> &layer, int index)
{
    if (static_cast<size_t>(index) >= layer.size()) layer.resize(static_cast<size_t>(index) + 1);
    releaseSlotTexture(layer[static_cast<size_t>(index)]);
}

} // namespace

void prepareBackgroundSlot(int index) { prepareLayerSlot(backgroundTextures, index); }

void prepareCharacterSlot(int index) { prepareLayerSlot(characterTextures, index); }

namespace {

// The engine scale times the script's factor, multiplied in double.
float slotScale(double scaleFactor) { return static_cast<float>(scaleFactor * static_cast<double>(scale)); }

} // namespace

void loadBackgroundTexture(int index, const char *path)
{
    // Only the image changes: a shown background swaps it at once, centred
    // with the stored size until the next drawBackground.
    backgroundTextures[static_cast<size_t>(index)].texture = loadSmoothTextureFile(path);
    backgroundTextures[static_cast<size_t>(index)].source = path;
}

void loadCharacterTexture(int index, const char *path)
{
    TextureEngine &slot = characterTextures[static_cast<size_t>(index)];
    slot.texture = loadSmoothTextureFile(path);
    slot.source = path;
    slot.width = static_cast<float>(slot.texture.width);
    slot.height = static_cast<float>(slot.texture.height);
    slot.drawTexture = false;
}

namespace {

void restoreLayerSlot(std::vector<TextureEngine> &layer, int index, const std::string &path,
                      const TextureEngine &placed)
{
    if (index < 0 || index > MAX_LAYER_INDEX) return;
    prepareLayerSlot(layer, index);
    TextureEngine &slot = layer[static_cast<size_t>(index)];
    slot.texture = loadSmoothTextureFile(path.c_str());
    slot.source = path;
    slot.x = placed.x;
    slot.y = placed.y;
    slot.width = placed.width;
    slot.height = placed.height;
    slot.scale = placed.scale;
    slot.color = placed.color;
    slot.drawTexture = placed.drawTexture;
    slot.alpha = placed.alpha;
    slot.fadeSpeed = placed.fadeSpeed;
}

} // namespace

void restoreBackgroundSlot(int index, const std::string &path, const TextureEngine &placed)
{
    restoreLayerSlot(backgroundTextures, index, path, placed);
}

void restoreCharacterSlot(int index, const std::string &path, const TextureEngine &placed)
{
    restoreLayerSlot(characterTextures, index, path, placed);
}

//----------------------------------------------------------------------------
// Showing, hiding, unloading
//----------------------------------------------------------------------------

void showBackground(int index, float x, float y, double scaleFactor)
{
    TextureEngine *slot = layerSlot(backgroundTextures, index);
    if (!slot) {
        debugWriteln("drawBackground: no background slot ", index);
        return;
    }
    debugWriteln(*slot);
    slot->height = static_cast<float>(slot->texture.height);
    slot->width = static_cast<float>(slot->texture.width);
    slot->x = x;
    slot->y = y;
    slot->scale = slotScale(scaleFactor);
    slot->drawTexture = true;
    debugWriteln(*slot);
}

void showCharacter(int index, double x, double y, double scaleFactor, const CharacterTint &tint, int argumentCount)
{
    TextureEngine *slot = layerSlot(characterTextures, index);
    if (!slot) {
        debugWriteln("drawCharacter: no character slot ", index);
        return;
    }
    slot->scale = slotScale(scaleFactor);
    // Characters sit on whole pixels: positions are cut towards zero.
    slot->y = static_cast<float>(std::trunc(y));
    slot->x = static_cast<float>(std::trunc(x));
    slot->drawTexture = true;
    slot->justDrawn = true;
    if (tint.fromTable) {
        slot->color.r = tint.r;
        slot->color.g = tint.g;
        slot->color.b = tint.b;
        if (tint.hasAlpha) slot->color.a = tint.a;
    } else {
        slot->color = Color{255, 255, 255, 255};
    }
    debugWriteln("Count: ", index, " drawTexture cond: ", slot->drawTexture);
    debugWriteln("arguments count: ", argumentCount);
}

namespace {

// A slot is hidden (it fades out) or unloaded (its texture released at once);
// a missing slot gets the layer's own line instead.
void hideSlot(std::vector<TextureEngine> &layer, int index, bool release, const char *missingLine)
{
    TextureEngine *slot = layerSlot(layer, index);
    if (!slot) {
        debugWriteln(missingLine);
        return;
    }
    slot->drawTexture = false;
    if (release) releaseSlotTexture(*slot);
}

} // namespace

void hideBackground(int index)
{
    hideSlot(backgroundTextures, index, false, "stop draw not loaded background unavailable");
}

void unloadBackgroundSlot(int index)
{
    hideSlot(backgroundTextures, index, true, "Unloading non-loaded background unavailable");
}

void hideCharacter(int index) { hideSlot(characterTextures, index, false, "error stop draw not loaded character"); }

void unloadCharacterSlot(int index)
{
    hideSlot(characterTextures, index, true, "error unloading not loaded character");
}

//----------------------------------------------------------------------------
// Between scripts and at shutdown
//----------------------------------------------------------------------------

namespace {

void releaseLayer(std::vector<TextureEngine> &layer)
{
    for (TextureEngine &slot : layer) releaseSlotTexture(slot);
}

} // namespace

void clearLayers()
{
    for (TextureEngine &slot : characterTextures) slot.drawTexture = false;
    releaseLayer(characterTextures);
    for (TextureEngine &slot : backgroundTextures) slot.drawTexture = false;
    releaseLayer(backgroundTextures);
    std::vector<TextureEngine>().swap(characterTextures);
    std::vector<TextureEngine>().swap(backgroundTextures);
}

void releaseCharacterTextures() { releaseLayer(characterTextures); }

void releaseBackgroundTextures() { releaseLayer(backgroundTextures); }
