#pragma once

#include <string>

namespace demo {

// Writes the packet files of the seven demo models under
// root/packets/...; throws when a file cannot be made or a packet does not
// parse with its family's parser.
void writeDemoModels(const std::string& root);

} // namespace demo
