/*
 * Keeps each key it has been given in one locked set for the whole run; only a new insertion
 * answers true.
 */
#include "console/FirstMention.h"

#include <mutex>
#include <unordered_set>

namespace kite {

bool firstMention(const std::string& key)
{
    static std::mutex mutex;
    static std::unordered_set<std::string> mentioned;
    const std::lock_guard lock(mutex);
    return mentioned.insert(key).second;
}

} // namespace kite
