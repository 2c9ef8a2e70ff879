#pragma once

#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/PickerViewDataSource.h"
#include "ui/dialogs/PickerViewDelegate.h"

#include <string>

// The toolbar menu of the demo: which instrument model is imitated (the
// folder of recorded packets played) and which recorded signal of it.
// Each is chosen with a picker; a new model starts the demo again from the
// new folder's discovery, a new signal resends the settings (or, on the
// sub-GHz models, starts again too).
class DemoMenu : public MenuLayer, public PickerViewDataSource, public PickerViewDelegate {
public:
    static constexpr int kModelPicker = 1;
    static constexpr int kSignalPicker = 2;

    static DemoMenu* create();

    bool init() override;
    float getMenuWidth() const override;
    void applyItemSpacing(kite::ui::Layout* row) override;
    void updateContent() override;

    int numberOfComponents() override;
    int numberOfRowsInComponent(int column) override;
    std::string titleForRow(int column, int row) override;
    void pickerViewMenuDidClose(PickerViewMenu* picker) override;

    // The tables of the models and signals.
    static std::string modelTitle(int model);
    static std::string signalTitle(int signal);
    static int modelForRow(int row);
    static int rowForModel(int model);
    static int signalCountForModel(int model);
    static int signalTypeForRow(int model, int row);
    static int rowForSignalType(int model, int signal);
    // The signal a model plays in place of one it has no recording of.
    static int validSignalType(int model, int signal);

    // The two buttons' touch-ended handlers.
    void onModelButton();
    void onSignalButton();

    int getPickerKind() const { return pickerKind_; }
    kite::ui::Button* getModelButton() const { return modelButton_; }
    kite::ui::Button* getSignalButton() const { return signalButton_; }

protected:
    friend class kite::Node;
    DemoMenu() = default;
    ~DemoMenu() override;

private:
    void openPicker(int kind, int row);

    kite::ui::Layout* headingRow_ = nullptr;
    kite::ui::Layout* modelRow_ = nullptr;
    kite::ui::Layout* signalRow_ = nullptr;
    kite::ui::Text* headingLabel_ = nullptr;
    kite::ui::Text* modelLabel_ = nullptr;
    kite::ui::Text* signalLabel_ = nullptr;
    kite::ui::Button* modelButton_ = nullptr;
    kite::ui::Button* signalButton_ = nullptr;
    int pickerKind_ = 0;
};
