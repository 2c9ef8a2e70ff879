#pragma once

// The log every recording backend object writes into: one line per call,
// the operation's name followed by its arguments.

#include <algorithm>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace kite::test {

struct CallLog {
    std::vector<std::string> lines;

    template <typename... Args>
    void record(const char* name, const Args&... args)
    {
        std::ostringstream line;
        line << name;
        ((line << ' ' << args), ...);
        lines.push_back(line.str());
    }

    // How many lines name this operation.
    std::size_t count(const std::string& name) const
    {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return isCall(line, name); });
    }

    // The lines of the named operations, in order.
    std::vector<std::string> only(const std::vector<std::string>& names) const
    {
        std::vector<std::string> kept;
        for (const std::string& line : lines) {
            if (std::any_of(names.begin(), names.end(), [&](const std::string& name) { return isCall(line, name); })) {
                kept.push_back(line);
            }
        }
        return kept;
    }

    void clear() { lines.clear(); }

private:
    static bool isCall(const std::string& line, const std::string& name)
    {
        return line.compare(0, name.size(), name) == 0 && (line.size() == name.size() || line[name.size()] == ' ');
    }
};

// Enumerations print as their numbers.
template <typename E>
auto number(E value)
{
    return static_cast<std::underlying_type_t<E>>(value);
}

} // namespace kite::test
