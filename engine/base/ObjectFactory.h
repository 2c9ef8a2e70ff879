#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace kite {

class Ref;

// Creates engine objects from a class name. Classes register one static
// TypeEntry each during static initialisation; the registry keeps copies.
class ObjectFactory {
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    struct TypeEntry {
        TypeEntry() = default;
        // Both store their creator and register a copy of the entry.
        TypeEntry(const std::string& className, Instance instance);
        TypeEntry(const std::string& className, InstanceFunc instanceFunc);
        TypeEntry(const TypeEntry&) = default;
        TypeEntry& operator=(const TypeEntry&) = default;
        ~TypeEntry();

        std::string className;
        Instance instance = nullptr;
        InstanceFunc instanceFunc;
    };

    static ObjectFactory* getInstance();
    static void destroyInstance();

    // Keeps the first entry registered under a name.
    void addType(const TypeEntry& entry);
    // The creator's result (autoreleased for the engine's classes), or null
    // for an unknown name or an entry without a creator.
    Ref* createByName(const std::string& name);

    virtual ~ObjectFactory() = default;

private:
    ObjectFactory() = default;

    std::unordered_map<std::string, TypeEntry> _typeMap;
};

} // namespace kite
