#pragma once

#include "2d/Layer.h"

// The toolbar along the bottom edge of the main scene. The menu controller
// creates it for the scene, sizes it and has it build its buttons; it clears
// the menu buttons' highlights when the menus close and slides the bar
// aside around a screenshot.
class MenuBar : public kite::Layer {
public:
    static MenuBar* create(int deviceClass);

    bool init(int deviceClass);

    // Builds the buttons for the current content size.
    void recreateMenuBar();
    void clearButtonHighlights();
    // Slides the bar aside so that only its handle shows, or back open.
    void flyIn(bool animated);
    void flyOut(bool animated);

    int getDeviceClass() const { return deviceClass_; }

protected:
    friend class kite::Node;
    MenuBar() = default;

private:
    int deviceClass_ = 0;
};
