#pragma once

#include "LaunchLines.h"

#include <vector>

// What the program needs from its resource folder, checked at launch so that
// a wrong or empty folder is said instead of leaving the user with a silent
// window: one line for each kind of resource of which a file cannot be found
// through the file search paths, naming the kind, the first file missing and
// the resource folder searched; and one line for each kind of damage that
// leaves a resource there but unusable, naming every such file: a listed
// image that is missing or does not decode, a demo file that holds no whole
// packet of its instrument family, a localisation file that does not read
// as JSON texts, a font FreeType cannot read, a view's shader that the
// window's device does not compile; after them, where the resources were
// read from and the other places they were looked for. Without a resource
// folder at all, one line in place of these, naming every place looked in.
// Empty when everything is there.
std::vector<LaunchNotice> missingResources();
