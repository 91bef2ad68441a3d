// The pop-up menu: rows of texts, one selected.
#pragma once

#include "TextControl.h"

namespace tk {

class PopupMenu : public TextControl {
public:
    PopupMenu();
    std::string ClassName() const override { return "PopupMenu"; }
    const PropertyTable& Properties() const override;
    void RaiseOpen() override { Open.Raise(*this); }

    Event<void(PopupMenu&)> Open;
    Event<void(PopupMenu&)> Change; // also for a selection made by code

    void AddRows(const std::vector<std::string>& rows);
    void AddRow(const std::string& row) { AddRows({row}); }
    void RemoveAllRows();
    int64_t RowCount() const;
    std::string RowTextAt(int64_t row) const;
    int64_t SelectedRowIndex() const; // -1 when none
    void SetSelectedRowIndex(int64_t row);
    std::string SelectedRowValue() const; // empty when none

private:
    std::string InitialValue() const { return initialValue_; }
    void SetInitialValue(const std::string& rows);

    std::string initialValue_;
};

} // namespace tk
