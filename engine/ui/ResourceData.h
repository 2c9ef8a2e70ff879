#pragma once

#include <string>

namespace kite {

// Where a widget image came from: its Widget::TextureResType as an int, the
// image or frame name, and the sheet it belongs to (empty for widgets).
struct ResourceData {
    ResourceData() = default;
    ResourceData(int t, const std::string& f, const std::string& p = "") : type(t), file(f), plist(p) {}

    int type = 0;
    std::string file;
    std::string plist;
};

} // namespace kite
