#pragma once

#include <string>

namespace kite {

// A node that shows a text callers set and read in UTF-8.
class LabelProtocol {
public:
    virtual void setString(const std::string& text) = 0;
    virtual const std::string& getString() const = 0;

protected:
    ~LabelProtocol() = default;
};

} // namespace kite
