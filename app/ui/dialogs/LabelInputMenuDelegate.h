#pragma once

class LabelInputMenu;

// Told once when a label input menu leaves the scene; the typed text is
// then in LabelInputMenu::getText.
class LabelInputMenuDelegate {
public:
    virtual ~LabelInputMenuDelegate() = default;
    virtual void labelInputMenuDidClose(LabelInputMenu* menu) = 0;
};
