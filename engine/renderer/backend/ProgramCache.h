#pragma once

#include "base/Ref.h"

#include <string>

namespace kite::backend {

class Program;

// Builds each distinct pair of shader sources once per run. Programs are
// kept by their full pair of sources, so two pairs never share a program,
// whatever their hashes. The instance, created on first use, registers the
// built-in programs; the director's reset destroys it.
class ProgramCache : public Ref {
public:
    static ProgramCache* getInstance();
    // Releases every cached program and forgets the instance; the next
    // getInstance builds the built-in programs anew.
    static void destroyInstance();

    // Builds the program of the pair and caches it.
    static void addProgram(const std::string& vertexShader, const std::string& fragmentShader);
    // The cached program of the pair, built by the device on the first
    // request. The cache keeps its own reference and adds none for the
    // caller, who retains it while in use. Null without a device.
    static Program* newProgram(const std::string& vertexShader, const std::string& fragmentShader);
    // Forgets and releases the program; null or an unknown program does
    // nothing.
    static void removeProgram(Program* program);
    // Forgets and releases every program that only the cache holds.
    static void removeIdlePrograms();
    static void removeAllPrograms();

private:
    ProgramCache() = default;
    ~ProgramCache() override;
};

} // namespace kite::backend
