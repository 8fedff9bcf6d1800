// resources.predictionowner: who a prediction of the image cache is for.
#include "resources/predictionowner.h"

std::string scriptImagesOwner(const std::string &scriptPath) { return scriptPath; }

std::string startupImagesOwner() { return std::string(); }

std::string animationFramesOwner(const std::string &directory, const std::string &baseName)
{
    return "\x01animation " + directory + "/" + baseName;
}
