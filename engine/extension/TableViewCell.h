#pragma once

#include "2d/Node.h"

#include <cstdint>

namespace kite::extension {

// One row's node in a table view; the data source makes it and fills it,
// the table positions, attaches, detaches and reuses it. A free cell shows
// no row: its index is -1.
class TableViewCell : public Node {
public:
    static TableViewCell* create();

    int64_t getIdx() const { return _idx; }
    void setIdx(int64_t idx) { _idx = idx; }
    void reset() { _idx = -1; }

protected:
    friend class Node;

    TableViewCell() = default;
    ~TableViewCell() override = default;

private:
    int64_t _idx = -1;
};

} // namespace kite::extension
