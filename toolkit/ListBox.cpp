/*
 * Runs a QListWidget as a list of rows whose first cell is the visible text and whose full cell
 * list, when there is more than one, rides along as item data. The ListWidget subclass passes row
 * drags to DragRowOut and raises DropObject for files dropped in, while CellDelegate offers each
 * row's background to CellBackgroundPaint. Rows and selection live in the widget alone; border,
 * scrollbar and drag settings are kept in fields and pushed to it.
 */
#include "ListBox.h"

#include "FolderItem.h"
#include "Picture.h"
#include "ControlSupport.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>

namespace tk {

using namespace support;

namespace {

class ListWidget : public QListWidget {
public:
    explicit ListWidget(ListBox* owner) : owner_(owner) {}

protected:
    // Replaces Qt's own drag of the item, so that the DragRow handler decides; with no current row
    // currentRow() is -1, which DragRowOut turns away.
    void startDrag(Qt::DropActions) override { owner_->DragRowOut(currentRow()); }

    // Refuses everything until AcceptFileDrop has been called at least once; after that, one local
    // file in the drop is enough.
    bool Accepts(const QMimeData* mime) const {
        return !owner_->AcceptedDropTypes().empty() && !LocalFiles(mime).empty();
    }

    void dragEnterEvent(QDragEnterEvent* e) override {
        if (Accepts(e->mimeData())) e->acceptProposedAction();
        else e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (Accepts(e->mimeData())) e->acceptProposedAction();
        else e->ignore();
    }
    void dropEvent(QDropEvent* e) override {
        if (!Accepts(e->mimeData())) {
            e->ignore();
            return;
        }
        Ref<DragItem> item = DragItemOf(LocalFiles(e->mimeData()));
        // DropObject gets 1 for a proposed move and 0 for everything else, copy and link alike.
        int64_t action = e->proposedAction() == Qt::MoveAction ? 1 : 0;
        e->acceptProposedAction();
        owner_->DropObject.Raise(*owner_, *item, action);
    }

private:
    ListBox* owner_;
};

// Lets the program paint a row's background: the handler draws into a scratch
// picture of the cell's size, which then replaces Qt's background.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(ListBox* owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!owner_->CellBackgroundPaint.IsBound() || option.rect.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        Picture scratch(option.rect.width(), option.rect.height());
        // A false result discards the scratch picture and leaves the row to Qt, selection
        // highlight included.
        if (!owner_->CellBackgroundPaint.Raise(*owner_, scratch.GetGraphics(), index.row(), index.column())) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        DrawAtPointSize(*painter, scratch.Image(), option.rect.topLeft());
        QStyleOptionViewItem opt(option);
        // Selected and hover states are dropped so the style does not fill its highlight over the
        // handler's background; the text is still drawn, in its unselected colour.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
        opt.backgroundBrush = Qt::NoBrush;
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    ListBox* owner_;
};

ListWidget* ListOf(const ListBox* l) { return static_cast<ListWidget*>(l->Widget()); }

std::function<void(const std::map<std::string, std::string>&)>& DragPerformer() {
    static std::function<void(const std::map<std::string, std::string>&)> performer;
    return performer;
}

constexpr int kCellsRole = Qt::UserRole + 1; // every cell of a row with more than one

} // namespace

ListBox::ListBox() {
    auto* w = new ListWidget(this);
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets Qt measure one item and use that size for every row, so rows must stay equally high.
    w->setUniformItemSizes(true);
    // The view does not own its delegate, so the widget is made its parent.
    w->setItemDelegate(new CellDelegate(this, w));
    QObject::connect(w, &QListWidget::itemDoubleClicked, w, [this, w](QListWidgetItem* item) {
        // The handler reads the selection, so the clicked row must be it.
        if (item && !item->isSelected()) w->setCurrentItem(item);
        DoubleClick.Raise(*this);
    });
    SetWidget(w);
    ApplyFont();
    ApplyScrollbars();
}

const PropertyTable& ListBox::Properties() const {
    using T = ValueType;
    // Built on the first call and shared by all list boxes. The Stored entries name no accessor,
    // so no method of this class acts on them.
    static const PropertyTable t(
        &TextControl::Properties(),
        {
            prop::Stored("ColumnCount", T::Integer),
            prop::Stored("ColumnWidths", T::String),
            prop::Stored("DefaultRowHeight", T::Integer),
            prop::Stored("HeadingIndex", T::Integer),
            prop::Make("InitialValue", T::String, &ListBox::SetInitialValue, &ListBox::InitialValue),
            prop::Stored("RequiresSelection", T::Boolean),
            prop::Stored("_ScrollOffset", T::Integer),
            prop::Stored("_ScrollWidth", T::Integer),
            prop::Make("HasBorder", T::Boolean, &ListBox::SetHasBorder, &ListBox::HasBorder),
            prop::Stored("GridLinesHorizontalStyle", T::IntegerCode),
            prop::Stored("GridLinesVerticalStyle", T::IntegerCode),
            prop::Stored("HasHeader", T::Boolean),
            prop::Make("HasHorizontalScrollbar", T::Boolean, &ListBox::SetHasHorizontalScrollbar,
                       &ListBox::HasHorizontalScrollbar),
            prop::Make("HasVerticalScrollbar", T::Boolean, &ListBox::SetHasVerticalScrollbar,
                       &ListBox::HasVerticalScrollbar),
            prop::Stored("DropIndicatorVisible", T::Boolean),
            // A focus ring is a platform look Linux styles do not draw; kept only.
            prop::Stored("AllowFocusRing", T::Boolean),
            prop::Make("AllowAutoHideScrollbars", T::Boolean, &ListBox::SetAllowAutoHideScrollbars,
                       &ListBox::AllowAutoHideScrollbars),
            prop::Stored("AllowResizableColumns", T::Boolean),
            prop::Make("AllowRowDragging", T::Boolean, &ListBox::SetAllowRowDragging, &ListBox::AllowRowDragging),
            prop::Stored("AllowRowReordering", T::Boolean),
            prop::Stored("AllowExpandableRows", T::Boolean),
            prop::Stored("RowSelectionType", T::IntegerCode),
        });
    return t;
}

// Appends to the rows already present, one single-cell row per string; initialValue_ keeps the
// given string and does not follow later changes to the rows.
void ListBox::SetInitialValue(const std::string& rows) {
    initialValue_ = rows;
    for (const std::string& r : InitialRows(rows)) AddRow(r);
}

void ListBox::SetHasBorder(bool b) {
    hasBorder_ = b;
    ListOf(this)->setFrameShape(b ? QFrame::StyledPanel : QFrame::NoFrame);
}

void ListBox::ApplyScrollbars() {
    auto policy = [this](bool shown) {
        // A hidden bar stays off whatever autoHide_ says. With the defaults the horizontal bar is
        // therefore AlwaysOff and the vertical one AsNeeded.
        if (!shown) return Qt::ScrollBarAlwaysOff;
        return autoHide_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    };
    ListOf(this)->setHorizontalScrollBarPolicy(policy(hScroll_));
    ListOf(this)->setVerticalScrollBarPolicy(policy(vScroll_));
}

void ListBox::SetAllowRowDragging(bool b) {
    allowDrag_ = b;
    ListOf(this)->setDragEnabled(b);
}

void ListBox::DragRowOut(int64_t row) {
    if (row < 0 || row >= RowCount()) return;
    auto item = std::make_shared<DragItem>();
    // The handler fills the item, so it must run before the MIME data is built from it.
    if (!DragRow.Raise(*this, *item, row)) return;
    // Without a file the drag still goes ahead, carrying nothing a target takes.
    auto* mime = new QMimeData;
    if (item->FolderItem) mime->setUrls({QUrl::fromEncoded(QByteArray::fromStdString(FileUrl(item->FolderItem->NativePath())))});
    if (auto& performer = DragPerformer()) {
        std::map<std::string, std::string> carried;
        for (const QString& format : mime->formats()) carried[format.toStdString()] = mime->data(format).toStdString();
        // No QDrag takes ownership on this path, so the data is freed here, after its formats are
        // copied out.
        delete mime;
        performer(carried);
        return;
    }
    auto* drag = new QDrag(ListOf(this));
    drag->setMimeData(mime);
    // Returns once the drag has ended; only copying is offered, so a target cannot ask for a move.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void ListBox::SetDragPerformer(std::function<void(const std::map<std::string, std::string>&)> performer) {
    DragPerformer() = std::move(performer);
}

void ListBox::RemoveAllRows() { ListOf(this)->clear(); }

void ListBox::AddRow(const std::vector<std::string>& cells) {
    auto* item = new QListWidgetItem(cells.empty() ? QString() : Q(cells.front()));
    // Stores the first cell again with the others, so a column number indexes the list directly:
    // for cells a, b column 1 finds b.
    if (cells.size() > 1) {
        QStringList all;
        for (const std::string& c : cells) all << Q(c);
        item->setData(kCellsRole, all);
    }
    ListOf(this)->addItem(item);
}

int64_t ListBox::RowCount() const { return ListOf(this)->count(); }

std::string ListBox::CellTextAt(int64_t row, int64_t column) const {
    if (row < 0 || row >= RowCount() || column < 0)
        throw OutOfBoundsException("list box cell " + std::to_string(row) + ", " + std::to_string(column) +
                                   " does not exist");
    QListWidgetItem* item = ListOf(this)->item(int(row));
    if (column == 0) return item->text().toStdString();
    QStringList all = item->data(kCellsRole).toStringList();
    // A column past the row's cells gives an empty string, not an exception; a single-cell row has
    // no stored list, so this covers its columns from 1 up.
    return column < all.size() ? all[int(column)].toStdString() : std::string();
}

int64_t ListBox::SelectedRowIndex() const {
    // Reads the selection, not the current row: Qt tracks the two separately, and a row can be
    // current without being selected.
    const QModelIndexList rows = ListOf(this)->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void ListBox::SetSelectedRowIndex(int64_t row) {
    ListWidget* w = ListOf(this);
    if (row < 0 || row >= w->count()) {
        w->selectionModel()->clear();
        return;
    }
    w->setCurrentRow(int(row));
}

std::string ListBox::SelectedRowValue() const {
    int64_t row = SelectedRowIndex();
    return row < 0 ? std::string() : CellTextAt(row, 0);
}

void ListBox::AcceptFileDrop(const std::string& typeName) {
    dropTypes_.push_back(typeName);
    ListOf(this)->setAcceptDrops(true);
    // A scroll area gets its drag events through the viewport, so that needs the flag as well as
    // the list.
    ListOf(this)->viewport()->setAcceptDrops(true);
}

} // namespace tk
