#pragma once

#include <span>
#include <string>

// Every image the program loads, as res-src/images.txt lists it: the file,
// its folder under the resource root and its size in pixels. Built into the
// program, so that the list holds also when the resource folder is damaged
// or pointed elsewhere.
struct ListedImage {
    const char* file;
    const char* folder;
    int width;
    int height;
};

std::span<const ListedImage> listedImages();

// The listed image of that file name, null for one not listed.
const ListedImage* findListedImage(const std::string& file);
