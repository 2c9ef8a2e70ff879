// Finding children by name pattern: "/"-separated segments, each a regular
// expression matched against whole names one level down.

// GCC 12 reports uninitialised members inside the standard regex engine's
// own states when it inlines them; the engine's code is not ours to change.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "2d/Node.h"

#include "console/Log.h"

#include <regex>
#include <vector>

namespace kite {

namespace {

using Segments = std::vector<std::regex>;

// Every segment of the path, compiled; false (with a log line) when one is
// not a valid regular expression, so the pattern matches nothing.
bool compileSegments(const std::string& path, const std::string& pattern, Segments* segments)
{
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        try {
            segments->emplace_back(segment, std::regex::ECMAScript);
        } catch (const std::regex_error& error) {
            log("enumerateChildren: \"%s\" is not a valid name pattern (%s); nothing matches", pattern.c_str(),
                error.what());
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
        start = slash + 1;
    }
}

// Delivers the descendants of node that match the segments from index on;
// true when the callback asked to stop.
bool enumerateSegments(const Node* node, const Segments& segments, size_t index,
                       const std::function<bool(Node*)>& callback)
{
    for (Node* child : node->getChildren()) {
        if (!std::regex_match(child->getName(), segments[index])) {
            continue;
        }
        const bool stop =
            index + 1 == segments.size() ? callback(child) : enumerateSegments(child, segments, index + 1, callback);
        if (stop) {
            return true;
        }
    }
    return false;
}

bool enumerateRecursive(const Node* node, const Segments& segments, const std::function<bool(Node*)>& callback)
{
    if (enumerateSegments(node, segments, 0, callback)) {
        return true;
    }
    for (const Node* child : node->getChildren()) {
        if (enumerateRecursive(child, segments, callback)) {
            return true;
        }
    }
    return false;
}

} // namespace

void Node::enumerateChildren(const std::string& pattern, const std::function<bool(Node*)>& callback) const
{
    std::string path = pattern;
    const size_t length = path.length();
    const bool recursive = length > 2 && path.compare(0, 2, "//") == 0;
    if (recursive) {
        path.erase(0, 2);
    }
    const bool fromParentLevel = length > 3 && path.length() >= 3 && path.compare(path.length() - 3, 3, "/..") == 0;
    if (fromParentLevel) {
        path.erase(path.length() - 3);
        path.insert(0, "[[:alnum:]]+/");
    }

    Segments segments;
    if (!compileSegments(path, pattern, &segments)) {
        return;
    }
    if (recursive) {
        enumerateRecursive(this, segments, callback);
    } else {
        enumerateSegments(this, segments, 0, callback);
    }
}

} // namespace kite
