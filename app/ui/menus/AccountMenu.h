#pragma once

#include "radio/AccessPoint.h"
#include "ui/dialogs/AlertViewDelegate.h"
#include "ui/dialogs/LabelInputMenuDelegate.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/PickerViewDataSource.h"
#include "ui/dialogs/PickerViewDelegate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The menu that gathers what the site report needs and starts it: the
// account's name and address (typed in one form of two fields), the network to
// evaluate (picked from those of the band shown) and Generate, which checks
// the report's preconditions and asks the main scene to run it.
class AccountMenu : public MenuLayer,
                    public AlertViewDelegate,
                    public LabelInputMenuDelegate,
                    public PickerViewDataSource,
                    public PickerViewDelegate {
public:
    static AccountMenu* create();

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void updateContent() override;

    void labelInputMenuDidClose(LabelInputMenu* menu) override;
    int numberOfComponents() override;
    int numberOfRowsInComponent(int column) override;
    std::string titleForRow(int column, int row) override;
    void pickerViewMenuDidClose(PickerViewMenu* picker) override;
    void alertViewButtonClicked(AlertViewLayer* alert, int buttonIndex) override;

    // Index in the menu's copy of the list of the first network with that
    // BSSID; -1 for none or a null BSSID.
    int indexOfAccessPoint(const uint8_t* bssid) const;
    // Copies the networks of the band shown, under the access-point lock.
    void reloadAccessPoints();

    // The buttons, as a press ends on them.
    void editName();
    void editAddress();
    void pickAccessPoint();
    void generateReport();

    kite::ui::Button* nameButton() const { return nameButton_; }
    kite::ui::Button* addressButton() const { return addressButton_; }
    kite::ui::Button* accessPointButton() const { return accessPointButton_; }
    kite::ui::Button* generateButton() const { return generateButton_; }
    const std::vector<AccessPoint>& accessPoints() const { return accessPoints_; }

protected:
    friend class kite::Node;
    AccountMenu() = default;
    ~AccountMenu() override;

private:
    // The form field that had the keyboard as it opened (None: no form is
    // open); the form shows both texts, in these fields.
    enum PendingInput { None = 0, Name = 1, Address = 2 };
    static constexpr size_t nameField = 0;
    static constexpr size_t addressField = 1;
    void openLabelInput(PendingInput which);
    kite::ui::Layout* addRow(const char* titleKey, kite::ui::Text** title, kite::ui::Button** button,
                             const char* buttonKey, void (AccountMenu::*act)());

    int pendingInput_ = None;
    std::vector<AccessPoint> accessPoints_;
    std::array<kite::ui::Layout*, 4> rows_{};
    std::array<kite::ui::Text*, 3> titles_{};
    kite::ui::Button* nameButton_ = nullptr;
    kite::ui::Button* addressButton_ = nullptr;
    kite::ui::Button* accessPointButton_ = nullptr;
    kite::ui::Button* generateButton_ = nullptr;
};
