#pragma once

#include "base/Vector.h"
#include "ui/dialogs/MenuLayer.h"

// The toolbar menu of the colour schemes (0 rainbow, 1 fire, 2 x-ray,
// 3 green) through which the heat map and the waterfall turn levels into
// colours: one button a row, the stored waterfall scheme selected. A
// choice sets both schemes and has every band redrawn; the menu controller
// creates it.
class SpectrumColorMenu : public MenuLayer {
public:
    static constexpr int kSchemeCount = 4;

    static SpectrumColorMenu* create();

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void updateContent() override;

    // The touch-ended handler of a scheme's button.
    void chooseScheme(int scheme);

    const kite::Vector<kite::ui::Button*>& getButtons() const { return buttons_; }

protected:
    friend class kite::Node;
    SpectrumColorMenu() = default;

private:
    kite::Vector<kite::ui::Layout*> rows_;
    kite::Vector<kite::ui::Button*> buttons_;
};
