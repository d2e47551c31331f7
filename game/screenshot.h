// Screenshots: the frame copied into a 24-bit image and saved as a BMP file
// named "<caption>_<n>.bmp" in the working folder, n the first number
// whose file does not exist yet (gaps are filled first, nothing is
// overwritten). Characters that cannot stand in a file name are replaced
// by '_'.
#pragma once
#include <functional>
#include <string>

class imgCTy;

// The caption with every character that cannot stand in a file name
// (control characters, / \ : * ? " < > |) replaced by '_'; an empty
// caption becomes "_".
std::string shotSafeCaption(const std::string& caption);
// "<safe caption>_<n>.bmp" with the first n for which no such file exists.
std::string shotFreeName(const std::string& caption);
// A new black R8G8B8 image of 800 x 600 pels, filled by drawFrame, saved
// under shotFreeName(caption). Returns the file name, or "" when the image
// could not be made or the save failed (both reported where they failed).
std::string shotSave(const std::function<void(imgCTy* shot)>& drawFrame, const std::string& caption);
// The same with the top-left 800 x 600 pels of an image as the frame.
std::string shotSave(imgCTy* frame, const std::string& caption);
