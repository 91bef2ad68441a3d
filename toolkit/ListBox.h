// The list box: rows of cells, selection, row drags and file drops.
#pragma once

#include "DragItem.h"
#include "TextControl.h"

#include <functional>
#include <map>

namespace tk {

class Graphics;

class ListBox : public TextControl {
public:
    ListBox();
    std::string ClassName() const override { return "ListBox"; }
    const PropertyTable& Properties() const override;
    void RaiseOpen() override { Open.Raise(*this); }

    Event<void(ListBox&)> Open;
    Event<void(ListBox&)> DoubleClick;
    Event<bool(ListBox&, DragItem&, int64_t row)> DragRow;          // true lets the drag start
    Event<void(ListBox&, DragItem&, int64_t action)> DropObject;
    Event<bool(ListBox&, Graphics&, int64_t row, int64_t column)> CellBackgroundPaint; // true: painted

    void RemoveAllRows();
    void AddRow(const std::vector<std::string>& cells);
    void AddRow(const std::string& text) { AddRow(std::vector<std::string>{text}); }
    int64_t RowCount() const;
    std::string CellTextAt(int64_t row, int64_t column = 0) const; // OutOfBounds outside the rows
    int64_t SelectedRowIndex() const;                              // -1 when none
    void SetSelectedRowIndex(int64_t row); // -1 clears; a row that does not exist selects nothing
    std::string SelectedRowValue() const;  // the list's text: the selected row's, empty when none
    // Drags the row out, as the user's drag of it does: DragRow decides whether
    // the drag goes ahead and which file it carries (as a file URL, text/uri-list),
    // if any; a drag given no file goes ahead carrying none.
    void DragRowOut(int64_t row);
    // Test seam: carries out every drag in place of the desktop's drag and drop,
    // given each MIME type the drag carries with its bytes.
    static void SetDragPerformer(std::function<void(const std::map<std::string, std::string>&)> performer);
    // Accept file drops of this file-type name. No type name narrows what is
    // taken: any drop that brings local files is, and the DropObject handler
    // judges them by their names.
    void AcceptFileDrop(const std::string& typeName);
    const std::vector<std::string>& AcceptedDropTypes() const { return dropTypes_; }

private:
    std::string InitialValue() const { return initialValue_; }
    void SetInitialValue(const std::string& rows);
    bool HasBorder() const { return hasBorder_; }
    void SetHasBorder(bool b);
    bool HasHorizontalScrollbar() const { return hScroll_; }
    void SetHasHorizontalScrollbar(bool b) { hScroll_ = b; ApplyScrollbars(); }
    bool HasVerticalScrollbar() const { return vScroll_; }
    void SetHasVerticalScrollbar(bool b) { vScroll_ = b; ApplyScrollbars(); }
    bool AllowAutoHideScrollbars() const { return autoHide_; }
    void SetAllowAutoHideScrollbars(bool b) { autoHide_ = b; ApplyScrollbars(); }
    bool AllowRowDragging() const { return allowDrag_; }
    void SetAllowRowDragging(bool b);
    void ApplyScrollbars();

    std::vector<std::string> dropTypes_;
    std::string initialValue_;
    bool hasBorder_ = true, hScroll_ = false, vScroll_ = true, autoHide_ = true, allowDrag_ = false;
};

} // namespace tk
