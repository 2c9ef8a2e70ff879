#pragma once

#include "records/SpectrumSettings.h"

#include <string>

// How the tables' column headers sort: a click on the column that sorts
// flips the order; a click on another makes it the key, descending for the
// signal level and ascending for everything else.
void applyHeaderClick(SpectrumSettings::SSIDSortCriteria& criteria, SpectrumSettings::SSIDSortOrder& order,
                      SpectrumSettings::SSIDSortCriteria clicked);

// The header's text with "+" (ascending) or "-" (descending) behind it when
// the column is the key.
std::string headerTitle(const std::string& text, SpectrumSettings::SSIDSortCriteria column,
                        SpectrumSettings::SSIDSortCriteria criteria, SpectrumSettings::SSIDSortOrder order);
