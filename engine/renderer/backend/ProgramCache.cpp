/*
 * Shares programs between users by looking up a source pair in one static map and asking the
 * device only on a miss. The map lives apart from the singleton, so the static methods work on it
 * directly. The singleton ties the map to a lifetime: creating it fills the map with the built-in
 * programs, and its destructor empties the map.
 */
#include "renderer/backend/ProgramCache.h"

#include "base/RefHolding.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/Program.h"

#include <new>
#include <unordered_map>
#include <utility>

namespace kite::backend {

namespace {

ProgramCache* programCache = nullptr;

using ProgramKey = std::pair<std::string, std::string>;

struct ProgramKeyHash {
    std::size_t operator()(const ProgramKey& key) const noexcept
    {
        std::hash<std::string> hash;
        // The factor makes the order of the stages count: part hashes 2 and 3 give 65, swapped
        // they give 95.
        return hash(key.first) * 31 + hash(key.second);
    }
};

// Keyed by both whole sources, kept apart: a hash hit is confirmed by
// comparing the texts, and no split of one text between the two stages can
// be mistaken for another.
using ProgramMap = std::unordered_map<ProgramKey, Program*, ProgramKeyHash>;

ProgramMap& cachedPrograms()
{
    static ProgramMap programs;
    return programs;
}

} // namespace

ProgramCache* ProgramCache::getInstance()
{
    if (!programCache) {
        programCache = new (std::nothrow) ProgramCache;
        if (programCache) {
            for (const BuiltinProgramSources& builtin : builtinPrograms) {
                addProgram(builtin.vertexShader, builtin.fragmentShader);
            }
        }
    }
    return programCache;
}

void ProgramCache::destroyInstance()
{
    releaseAndClear(programCache);
}

ProgramCache::~ProgramCache()
{
    removeAllPrograms();
}

void ProgramCache::addProgram(const std::string& vertexShader, const std::string& fragmentShader)
{
    newProgram(vertexShader, fragmentShader);
}

Program* ProgramCache::newProgram(const std::string& vertexShader, const std::string& fragmentShader)
{
    ProgramMap& programs = cachedPrograms();
    ProgramKey key{vertexShader, fragmentShader};
    if (auto found = programs.find(key); found != programs.end()) {
        return found->second;
    }
    Device* device = Device::getInstance();
    Program* program = device ? device->newProgram(vertexShader, fragmentShader) : nullptr;
    // A failed build is not cached, so the next request for the pair asks the device again. It
    // also keeps null out of the map, which is why removeProgram finds nothing for null.
    if (program) {
        programs.emplace(std::move(key), program);
    }
    return program;
}

void ProgramCache::removeProgram(Program* program)
{
    ProgramMap& programs = cachedPrograms();
    for (auto it = programs.begin(); it != programs.end(); ++it) {
        if (it->second == program) {
            // The entry goes before the release, which may destroy the program, so the map never
            // holds a dangling pointer. Erasing invalidates the iterator, hence the immediate
            // return.
            programs.erase(it);
            program->release();
            return;
        }
    }
}

void ProgramCache::removeIdlePrograms()
{
    releaseUnused(cachedPrograms());
}

void ProgramCache::removeAllPrograms()
{
    releaseAll(cachedPrograms());
}

} // namespace kite::backend
