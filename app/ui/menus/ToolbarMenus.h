#pragma once

class MenuLayer;

// The menu each toolbar button opens, by the toolbar's menu type; null for a
// type that opens none (the run button's).
MenuLayer* makeToolbarMenu(int type);

// Hands the table above to the menu controller; start-up calls it once, as
// does any test that opens a toolbar menu. Calling it again changes nothing.
void installToolbarMenus();
