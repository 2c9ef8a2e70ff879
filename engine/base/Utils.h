#pragma once

#include "base/FilePlacing.h"
#include "base/Mat4.h"
#include "base/Rect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kite {

class Data;
class Image;
class Node;
class Sprite;

namespace utils {

// Screen capture: the frame being drawn is read back after the director has
// drawn it and saved as a PNG or JPEG (by the extension) at the file name,
// which is used as given when absolute and below the writable path
// otherwise. The completion gets (saved, output path) on the main thread,
// whether the capture succeeded or not, with errno set to the system's
// reason when it did not (0 when none was given); a request made while
// another is scheduled for the same frame is dropped without a call, and
// false tells the caller so. The file takes its name as placing says (Image::saveToFile):
// a file saved for a person never replaces one. Main thread.
bool captureScreen(const std::function<void(bool, const std::string&)>& completion, const std::string& fileName,
                   FilePlacing placing = FilePlacing::replacing);
// The read-back's end of a capture, on whichever thread the pixels arrive.
void onCaptureScreen(const std::function<void(bool, const std::string&)>& completion, const std::string& fileName,
                     const unsigned char* pixels, int width, int height, FilePlacing placing = FilePlacing::replacing);
// Draws the node, before the next frame, into an image of its content size
// times scale; the callback owns the image (null when the read-back failed).
void captureNode(Node* node, const std::function<void(Image*)>& imageCallback, float scale = 1.0f);

// Every node the pattern of Node::enumerateChildren matches.
std::vector<Node*> findChildren(const Node& node, const std::string& name);
// The root's own child of that name or tag, else the first depth-first hit.
Node* findChildByName(Node* root, const std::string& name);
Node* findChildByTag(Node* root, int tag);
// The world-space box of the node's and its visible descendants' content.
Rect getSubtreeBoundingBox(Node* node);

// A relative path without a ".." segment: joined to a folder, it stays
// below that folder. False for an empty path.
bool isPathBelowItsBase(const std::string& path);

// Wall-clock time.
double getTimeInSeconds();
int64_t getTimeInMilliseconds();

// The smallest power of two not below value; 0 for values below 1.
int nextPowerOfTwo(int value);

// 32 lower-case hexadecimal digits; empty for empty data or an unreadable
// file.
std::string getDataMD5Hex(const Data& data);
std::string getFileMD5Hex(const std::string& fileName);

// Sprites from base64-encoded image files; null when the bytes are no
// image. The first keeps the texture in the director's cache under key.
Sprite* createSpriteFromBase64(const char* base64, const char* key);
Sprite* createUncachedSpriteFromBase64(const char* base64);

// OpenGL constants and the backend's enumerations.
int blendFactorFromGL(int factor);
int blendFactorToGL(int factor);
int samplerFilterFromGL(int filter);
int addressModeFromGL(int mode);

// Maps clip depth -1..1 to 0..1.
const Mat4& getDepthAdjustMatrix();
// The inverse transpose of the model-view's rotation and scale, column by
// column (9 values).
std::vector<float> getNormalMatrix(const Mat4& modelView);

} // namespace utils

} // namespace kite
