#pragma once

#include <cstdlib>
#include <string>

namespace kite::test {

// Sets an environment variable for one scope (unsets it for a null value),
// restoring the old value.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : _name(name)
    {
        if (const char* old = std::getenv(name))
            _old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { _old.empty() ? unsetenv(_name) : setenv(_name, _old.c_str(), 1); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* _name;
    std::string _old;
};

} // namespace kite::test
