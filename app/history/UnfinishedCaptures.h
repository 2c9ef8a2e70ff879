#pragma once

#include <string>

// A capture being saved is written under a temporary name in its own folder
// and takes the name a person chose only when it is complete, so that a save
// killed half-way leaves nothing under that name. The temporary names are
// hidden and never end in ".db": no capture picker lists them.
namespace unfinishedCaptures {

// Makes a new, empty temporary capture file in folder (which ends with '/'
// or is empty for the working folder), readable by its owner only; its path,
// or empty (errno set) when none can be made.
std::string claim(const std::string& folder);

// True for the name of a temporary capture file or of the journal SQLite
// keeps beside it.
bool isUnfinishedName(const std::string& name);

// Removes what saves killed before they completed left in folder; run at
// launch, while no save of this program runs. Returns how many files went.
int removeLeftovers(const std::string& folder);

} // namespace unfinishedCaptures
