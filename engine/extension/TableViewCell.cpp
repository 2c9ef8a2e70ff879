/*
 * Creates a cell through the createNode template and returns its result unchanged.
 */
#include "extension/TableViewCell.h"

namespace kite::extension {

TableViewCell* TableViewCell::create()
{
    return createNode<TableViewCell>();
}

} // namespace kite::extension
