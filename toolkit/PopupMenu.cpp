/*
 * Shows a list of texts in a QComboBox and turns its index signal into Change. The rows and the
 * selection live in the combo box alone; the initial value is also kept here as text. AddRows and
 * the signal handler share the appending flag, which keeps Change quiet while rows are being
 * added.
 */
#include "PopupMenu.h"

#include "ControlSupport.h"

#include <QComboBox>

namespace tk {

using namespace support;

namespace {

class ComboWidget : public QComboBox {
public:
    ~ComboWidget() override { blockSignals(true); } // no Change from a control going away
    bool appending = false;
};

// The cast holds because the constructor installs a ComboWidget as this control's widget.
ComboWidget* ComboOf(const PopupMenu* m) { return static_cast<ComboWidget*>(m->Widget()); }

} // namespace

PopupMenu::PopupMenu() {
    auto* w = new ComboWidget;
    QObject::connect(w, &QComboBox::currentIndexChanged, w, [this, w](int) {
        if (!w->appending) Change.Raise(*this);
    });
    SetWidget(w);
    ApplyFont();
}

const PropertyTable& PopupMenu::Properties() const {
    using T = ValueType;
    static const PropertyTable t(&TextControl::Properties(),
                                 {
                                     prop::Make("InitialValue", T::String, &PopupMenu::SetInitialValue,
                                                &PopupMenu::InitialValue),
                                     prop::Make("SelectedRowIndex", T::Integer, &PopupMenu::SetSelectedRowIndex,
                                                &PopupMenu::SelectedRowIndex),
                                 });
    return t;
}

void PopupMenu::SetInitialValue(const std::string& rows) {
    initialValue_ = rows;
    AddRows(InitialRows(rows));
}

void PopupMenu::AddRows(const std::vector<std::string>& rows) {
    if (rows.empty()) return;
    ComboWidget* w = ComboOf(this);
    QStringList list;
    for (const std::string& r : rows) list << Q(r);
    const int before = w->currentIndex();
    // QComboBox selects the first row of an empty menu by itself; only the
    // program's own selection counts.
    w->appending = true;
    w->addItems(list);
    // New rows go to the end, so an existing selection keeps its index and only "none" has to be
    // restored. This call emits the index signal too, so the flag must stay set until after it.
    if (before == -1) w->setCurrentIndex(-1);
    w->appending = false;
}

// Clearing a menu that has a selected row moves the index to -1, which raises Change because
// appending is false here.
void PopupMenu::RemoveAllRows() { ComboOf(this)->clear(); }

int64_t PopupMenu::RowCount() const { return ComboOf(this)->count(); }

std::string PopupMenu::RowTextAt(int64_t row) const {
    if (row < 0 || row >= RowCount())
        throw OutOfBoundsException("pop-up menu row " + std::to_string(row) + " does not exist");
    return ComboOf(this)->itemText(int(row)).toStdString();
}

int64_t PopupMenu::SelectedRowIndex() const { return ComboOf(this)->currentIndex(); }

void PopupMenu::SetSelectedRowIndex(int64_t row) {
    // A record may name a row before any exist; such a row selects nothing.
    if (row < -1 || row >= RowCount()) return;
    // With three rows, -1 to 2 get this far, and -1 clears the selection. Choosing the row already
    // selected emits no signal, so Change is not raised.
    ComboOf(this)->setCurrentIndex(int(row));
}

std::string PopupMenu::SelectedRowValue() const {
    int64_t row = SelectedRowIndex();
    return row < 0 ? std::string() : RowTextAt(row);
}

} // namespace tk
