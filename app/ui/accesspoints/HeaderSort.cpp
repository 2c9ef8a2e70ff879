/*
 * Holds the sort rules behind the column headers: which key and order a click leads to, and how
 * the title shows them.
 */
#include "ui/accesspoints/HeaderSort.h"

using Criteria = SpectrumSettings::SSIDSortCriteria;
using Order = SpectrumSettings::SSIDSortOrder;

void applyHeaderClick(Criteria& criteria, Order& order, Criteria clicked)
{
    if (clicked == criteria) {
        order = order == Order::Ascending ? Order::Descending : Order::Ascending;
        return;
    }
    criteria = clicked;
    // A new key never inherits the old order; levels start with the strongest network.
    order = clicked == Criteria::Level ? Order::Descending : Order::Ascending;
}

std::string headerTitle(const std::string& text, Criteria column, Criteria criteria, Order order)
{
    if (column != criteria)
        return text;
    return text + (order == Order::Ascending ? "+" : "-");
}
