#pragma once

#include <string>

// Where a picker gets its columns and rows, asked only while it rebuilds.
class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents() = 0;
    virtual int numberOfRowsInComponent(int column) = 0;
    virtual std::string titleForRow(int column, int row) = 0;
    // 0xRRGGBB.
    virtual int colorForRow(int column, int row)
    {
        (void)column;
        (void)row;
        return 0xffffff;
    }
};
