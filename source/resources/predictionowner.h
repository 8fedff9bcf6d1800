// resources.predictionowner: who a prediction of the image cache is for.
//
// The cache keeps a predicted image while any owner that asked for it still
// wants it; an owner is a text. These are every kind of owner there is, so
// that no two kinds can ever name the same owner.
#pragma once

#include <string>

// A script's images, named by its literals: the script's path.
std::string scriptImagesOwner(const std::string &scriptPath);

// The images start-up names for the first game phase (the dialog box's):
// the empty text, which no script path is; never dropped.
std::string startupImagesOwner();

// An animation's frames while loadAnimationUI loads them: begins with a byte
// no path the engine is given begins with.
std::string animationFramesOwner(const std::string &directory, const std::string &baseName);
