#pragma once

class AppState;

// The networks' names the spectrum plot writes above each network's marker.
inline constexpr float networkNameFontSize = 13.0f;
// The space a name keeps from the names and buttons beside it.
inline constexpr float networkNameSpacing = 2.0f;

// Whether the spectrum plot of the selected band writes them: the scan on,
// a band the instruments scan for networks, a view with a spectrum plot.
bool plotShowsNetworkNames(const AppState& state);

// The height of one line of names, measured from the font once it loads;
// 0 until then.
float networkNameLineHeight();
