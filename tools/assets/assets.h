// The asset generator: draws every picture and synthesises every sound the game loads,
// from fixed seeds, so every run writes the same files.
#pragma once

#include <string>
#include <vector>

namespace assets {

// Writes every image and sound file the game loads into the existing or new folder dir.
// On failure returns false with a message naming the file.
bool writeAssets(const std::string& dir, std::string& error);

// Writes the program's icon at every size the desktop asks for into dir, as
// tervana-SIZE.png. On failure returns false with a message naming the file.
bool writeIcons(const std::string& dir, std::string& error);
extern const int iconSizes[3];

// The names of the files writeAssets writes: the game's asset list, each file once.
std::vector<std::string> assetFiles();

// Decodes an Ogg Vorbis stream to the samples of its first channel. The generator checks
// its own encoded sounds with it.
bool decodeVorbis(const std::string& bytes, std::vector<float>& samples, int& rate);

}  // namespace assets
