/*
 * Implements the toolkit's controls on top of Qt widgets, plus the timer, toolbar, mouse cursors,
 * clipboard and screen queries. A visual control's constructor creates its Qt widget, hands it to
 * SetWidget and only then applies fonts, colours or scrollbars, because those steps work on the
 * widget. Small widget subclasses hold a pointer back to their control and turn Qt events into its
 * Event members, whose return values can decide what Qt does next. Property tables chain to the
 * base class's table and tie property names to setters and getters. Much state, such as rows,
 * selection and label text, lives only in the Qt widget and is read back from it.
 */
#include "Controls.h"

#include "FolderItem.h"
#include "Picture.h"
#include "QtAccess.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tk {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Rows of an InitialValue text: one per line, "\r", "\n" or "\r\n" ending each.
std::vector<std::string> InitialRows(const std::string& text) {
    // An empty text gives no rows at all, while an empty line between two others gives an empty
    // row: "a\r\n\r\nb" becomes "a", "" and "b".
    std::vector<std::string> rows;
    if (text.empty()) return rows;
    std::string row;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            rows.push_back(row);
            row.clear();
            // The "\n" of a "\r\n" pair is skipped here; otherwise it would end a second, empty
            // row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            row += c;
        }
    }
    // A last line without an ending still counts, but an ending at the very end starts no further
    // row: "a\nb" and "a\nb\n" both give two rows.
    if (!row.empty()) rows.push_back(row);
    return rows;
}

// Draws an image at x, y at its size in points, whatever its pixel ratio.
void DrawAtPointSize(QPainter& painter, const QImage& image, QPointF at) {
    if (image.isNull()) return;
    // The target rectangle is the pixel size divided by the image's pixel ratio, so a 64 by 64
    // image with ratio 2 covers 32 by 32 points.
    painter.drawImage(QRectF(at, image.deviceIndependentSize()), image);
}

} // namespace

// ================================================================ TextControl

const PropertyTable& TextControl::Properties() const {
    using T = ValueType;
    // Built once, on the first call, and linked to the base table by address, which works because
    // the base also returns a static table that outlives the call. Make entries name a setter and
    // a getter; Stored entries name neither, so no code of the control reacts to them.
    static const PropertyTable t(&RectControl::Properties(),
                                 {
                                     prop::Make("FontName", T::String, &TextControl::SetFontName, &TextControl::FontName),
                                     prop::Make("FontSize", T::Single, &TextControl::SetFontSize, &TextControl::FontSize),
                                     prop::Stored("FontUnit", T::ByteCode),
                                     prop::Make("Bold", T::Boolean, &TextControl::SetBold, &TextControl::Bold),
                                     prop::Make("Italic", T::Boolean, &TextControl::SetItalic, &TextControl::Italic),
                                     prop::Make("Underline", T::Boolean, &TextControl::SetUnderline, &TextControl::Underline),
                                     prop::Stored("DataField", T::String),
                                     prop::Stored("DataSource", T::String),
                                 });
    return t;
}

// Rebuilds the whole font from the system's general font instead of changing the current one, so a
// name or size that is taken back falls to the system's value. Without a widget it does nothing,
// which is why constructors call it after SetWidget. A size of zero or less keeps the system size;
// 12.5 is rounded to 13 pixels, and 0.3 is raised to 1.
void TextControl::ApplyFont() {
    QWidget* w = Widget();
    if (!w) return;
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!fontName_.empty() && !TextEquals(fontName_, "System")) f.setFamily(Q(fontName_));
    // Sizes are in the original platform's points, which are layout pixels here.
    if (fontSize_ > 0) f.setPixelSize(std::max(1, int(std::lround(fontSize_))));
    f.setBold(bold_);
    f.setItalic(italic_);
    f.setUnderline(underline_);
    w->setFont(f);
}

// ================================================================ ListBox

namespace {

// The list's Qt side: it asks the owning ListBox what a dragged row stands for and passes dropped
// files on to it. The owner pointer is not owned and is used without a null check.
class ListWidget : public QListWidget {
public:
    explicit ListWidget(ListBox* owner) : owner_(owner) {}

protected:
    // Replaces Qt's own row drag with one that carries a file. The DragRow handler must both
    // return true and fill in FolderItem, or no drag starts; the MIME data is created only after
    // that check, so a refusal leaves nothing to free.
    void startDrag(Qt::DropActions) override {
        int row = currentRow();
        if (row < 0) return;
        auto item = std::make_shared<DragItem>();
        if (!owner_->DragRow.Raise(*owner_, *item, row) || !item->FolderItem) return;
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(Q(item->FolderItem->NativePath()))});
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        // Copy is the only action offered, so a target cannot ask for a move that would call for
        // removing the row. The drag owns the MIME data and has this widget as its parent, so
        // neither is deleted here.
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }

    // One local file among the URLs is enough; a drag with only web addresses does not count.
    static bool HasFiles(const QMimeData* mime) {
        if (!mime || !mime->hasUrls()) return false;
        for (const QUrl& u : mime->urls())
            if (u.isLocalFile()) return true;
        return false;
    }
    // The accepted type names act as a switch here: once the owner has at least one, local files
    // are taken, and the names themselves are not compared with the files. Entering, moving and
    // dropping all use this one test, so the pointer feedback agrees with what a drop does.
    bool Accepts(const QMimeData* mime) const { return !owner_->AcceptedDropTypes().empty() && HasFiles(mime); }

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
        auto item = std::make_shared<DragItem>();
        // URLs that are not local are left out, so a mixed drop of two files and one web address
        // yields two folder items.
        for (const QUrl& u : e->mimeData()->urls())
            if (u.isLocalFile()) item->FolderItems.push_back(std::make_shared<FolderItem>(u.toLocalFile().toStdString()));
        // The first file becomes the current item. front() needs a list that is not empty, which
        // holds because Accepts has already found a local file in the same data.
        item->FolderItem = item->FolderItems.front();
        // The handler receives 1 for a proposed move and 0 for any other action.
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

    // Paints one cell in one of two ways. With no handler, an empty rectangle or a handler that
    // returns false, Qt draws the cell as usual and whatever went into the scratch picture is
    // dropped. If the handler returns true, its picture goes down first and Qt then adds the
    // content on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!owner_->CellBackgroundPaint.IsBound() || option.rect.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        Picture scratch(option.rect.width(), option.rect.height());
        if (!owner_->CellBackgroundPaint.Raise(*owner_, scratch.GetGraphics(), index.row(), index.column())) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        DrawAtPointSize(*painter, scratch.Image(), option.rect.topLeft());
        QStyleOptionViewItem opt(option);
        // Selection and hover highlights and the item's own brush would cover the handler's
        // picture, so they are removed from a copy of the options. The handler therefore has to
        // show the selection itself if it wants one.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
        opt.backgroundBrush = Qt::NoBrush;
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    ListBox* owner_;
};

// The unchecked cast relies on the ListBox constructor having set a ListWidget; the methods below
// use the result without a null test, so they need SetWidget to have run.
ListWidget* ListOf(const ListBox* l) { return static_cast<ListWidget*>(l->Widget()); }

// Rows with a single cell carry no data under this role, and their text is simply the item's text.
constexpr int kCellsRole = Qt::UserRole + 1; // every cell of a row with more than one

} // namespace

// The order matters: ApplyFont would silently do nothing and ApplyScrollbars would use a null
// widget if they ran before SetWidget. The delegate is a child of the widget and goes away with
// it, and the widget is also the connection's context, so the lambda is disconnected when the
// widget is destroyed.
ListBox::ListBox() {
    auto* w = new ListWidget(this);
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    w->setUniformItemSizes(true);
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

// The rows are added after those already in the list; nothing is cleared first.
void ListBox::SetInitialValue(const std::string& rows) {
    initialValue_ = rows;
    for (const std::string& r : InitialRows(rows)) AddRow(r);
}

void ListBox::SetHasBorder(bool b) {
    hasBorder_ = b;
    ListOf(this)->setFrameShape(b ? QFrame::StyledPanel : QFrame::NoFrame);
}

// Combines three flags into Qt's two policies. A bar that is not wanted is always off, whatever
// the auto-hide flag says; a wanted one appears as needed with auto-hide and is always on without
// it.
void ListBox::ApplyScrollbars() {
    auto policy = [this](bool shown) {
        if (!shown) return Qt::ScrollBarAlwaysOff;
        return autoHide_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    };
    ListOf(this)->setHorizontalScrollBarPolicy(policy(hScroll_));
    ListOf(this)->setVerticalScrollBarPolicy(policy(vScroll_));
}

// Qt calls startDrag only while dragging is enabled, so this flag decides whether DragRow is ever
// asked.
void ListBox::SetAllowRowDragging(bool b) {
    allowDrag_ = b;
    ListOf(this)->setDragEnabled(b);
}

void ListBox::RemoveAllRows() { ListOf(this)->clear(); }

// Only the first cell is shown by the list; the full set, first cell included, is kept as item
// data for CellTextAt. No cells at all still adds a row, with empty text.
void ListBox::AddRow(const std::vector<std::string>& cells) {
    auto* item = new QListWidgetItem(cells.empty() ? QString() : Q(cells.front()));
    if (cells.size() > 1) {
        QStringList all;
        for (const std::string& c : cells) all << Q(c);
        item->setData(kCellsRole, all);
    }
    ListOf(this)->addItem(item);
}

int64_t ListBox::RowCount() const { return ListOf(this)->count(); }

// A missing row or a negative column throws, but a column past the row's cells gives an empty
// string: for a row of "a" and "b", column 1 is "b" and column 5 is "". The row check also keeps
// item() from returning null.
std::string ListBox::CellTextAt(int64_t row, int64_t column) const {
    if (row < 0 || row >= RowCount() || column < 0)
        throw OutOfBoundsException("list box cell " + std::to_string(row) + ", " + std::to_string(column) +
                                   " does not exist");
    QListWidgetItem* item = ListOf(this)->item(int(row));
    if (column == 0) return item->text().toStdString();
    QStringList all = item->data(kCellsRole).toStringList();
    return column < all.size() ? all[int(column)].toStdString() : std::string();
}

// Reads the selection and not Qt's current row, since a row can be current without being selected.
// Returns -1 when nothing is selected.
int64_t ListBox::SelectedRowIndex() const {
    const QModelIndexList rows = ListOf(this)->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// An index outside the list, such as -1, clears the selection and the current row instead of
// throwing.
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

// Besides recording the name, which Accepts looks for, dropping must be switched on in Qt, because
// widgets refuse drops by default. The viewport is the child that covers the rows and lies under
// the pointer, so it is set as well.
void ListBox::AcceptFileDrop(const std::string& typeName) {
    dropTypes_.push_back(typeName);
    ListOf(this)->setAcceptDrops(true);
    ListOf(this)->viewport()->setAcceptDrops(true);
}

// ================================================================ MouseCursor

MouseCursor::MouseCursor(Ref<class Picture> picture, int64_t hotX, int64_t hotY)
    : picture_(std::move(picture)), hotX_(hotX), hotY_(hotY) {}

namespace {
// The spellings here are the canonical ones: BuiltIn stores them in the cursors it makes, and
// ToQCursor compares against them exactly. A name added here also needs a shape there, or it ends
// up as the plain arrow.
const char* const kBuiltInCursors[] = {
    "ArrowAllDirections", "ArrowEastWest", "ArrowNortheastSouthwest", "ArrowNorthSouth", "ArrowNorthwestSoutheast",
    "Copy", "FingerPointer", "HandClosed", "HandOpen", "IBeam", "InvisibleCursor", "MagnifyLarger",
    "MagnifySmaller", "SplitterEastWest", "SplitterNorthSouth", "StandardPointer", "Wait",
};

// A magnifying glass with a plus or a minus; Linux cursor themes have none.
QCursor MagnifierCursor(bool larger) {
    // The lens is centred at 12,12 with radius 9, and the handle starts at 19,19, about 9.9 from
    // that centre, so it begins just outside the circle.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    // The horizontal bar is drawn for both kinds; this vertical one turns the minus into a plus.
    if (larger) p.drawLine(QPointF(12, 8), QPointF(12, 16));
    // Painting has to be finished before the pixmap is handed to the cursor.
    p.end();
    // The hot spot is the centre of the lens, so a click lands on the point under the plus or
    // minus.
    return QCursor(pm, 12, 12);
}

// Tries the sources in order: the two drawn magnifiers, which have no Qt shape, then the table of
// Qt shapes, then the cursor's own picture with its hot spot. The arrow is the fallback, so the
// result is always usable as a cursor.
QCursor ToQCursor(const MouseCursor& c) {
    static const std::pair<const char*, Qt::CursorShape> shapes[] = {
        {"ArrowAllDirections", Qt::SizeAllCursor},
        {"ArrowEastWest", Qt::SizeHorCursor},
        {"ArrowNortheastSouthwest", Qt::SizeBDiagCursor},
        {"ArrowNorthSouth", Qt::SizeVerCursor},
        {"ArrowNorthwestSoutheast", Qt::SizeFDiagCursor},
        {"Copy", Qt::DragCopyCursor},
        {"FingerPointer", Qt::PointingHandCursor},
        {"HandClosed", Qt::ClosedHandCursor},
        {"HandOpen", Qt::OpenHandCursor},
        {"IBeam", Qt::IBeamCursor},
        {"InvisibleCursor", Qt::BlankCursor},
        {"SplitterEastWest", Qt::SplitHCursor},
        {"SplitterNorthSouth", Qt::SplitVCursor},
        {"StandardPointer", Qt::ArrowCursor},
        {"Wait", Qt::WaitCursor},
    };
    const std::string& name = c.BuiltInName();
    if (name == "MagnifyLarger") return MagnifierCursor(true);
    if (name == "MagnifySmaller") return MagnifierCursor(false);
    for (const auto& [n, shape] : shapes)
        if (name == n) return QCursor(shape);
    if (c.Picture()) return QCursor(QPixmap::fromImage(c.Picture()->Image()), int(c.HotX()), int(c.HotY()));
    return QCursor(Qt::ArrowCursor);
}
} // namespace

// Hands out one shared cursor per built-in name, made on first request and kept in a static map
// for the rest of the run. A name that is not in the list gives nil.
Ref<MouseCursor> MouseCursor::BuiltIn(std::string_view name) {
    static std::map<std::string, Ref<MouseCursor>> made;
    for (const char* n : kBuiltInCursors) {
        if (!TextEquals(name, n)) continue;
        Ref<MouseCursor>& c = made[n];
        if (!c) {
            c = Ref<MouseCursor>(new MouseCursor());
            // The list's spelling is stored and not the caller's, because ToQCursor compares names
            // with plain equality.
            c->builtIn_ = n;
        }
        return c;
    }
    return nullptr;
}

// ================================================================ Canvas

namespace {

// Draws the backdrop and the program's painting, and passes left-button presses to the Canvas with
// positions relative to its top left corner.
class CanvasWidget : public QWidget {
public:
    explicit CanvasWidget(Canvas* owner) : owner_(owner) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter painter(this);
        if (Ref<Picture> b = owner_->Backdrop()) DrawAtPointSize(painter, b->Image(), QPointF(0, 0));
        // Without a handler, or with no area to draw on, the scratch picture is not created and
        // the backdrop alone remains.
        if (!owner_->Paint.IsBound() || width() <= 0 || height() <= 0) return;
        std::vector<Rect> rects;
        // These are the parts Qt wants redrawn, in the widget's coordinates. The handler may use
        // them to skip work.
        for (const QRect& r : e->region()) rects.push_back({r.x(), r.y(), r.width(), r.height()});
        // The scratch picture covers the whole canvas and is new for each paint event, so nothing
        // from an earlier Paint carries over. It is laid over the backdrop, which shows where the
        // handler leaves pixels transparent.
        Picture scratch(width(), height());
        owner_->Paint.Raise(*owner_, scratch.GetGraphics(), rects);
        DrawAtPointSize(painter, scratch.Image(), QPointF(0, 0));
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) {
            e->ignore();
            return;
        }
        QPoint at = e->position().toPoint();
        // An unhandled press belongs to whatever lies below: the parent gets it.
        if (owner_->MouseDown.Raise(*owner_, at.x(), at.y())) e->accept();
        else e->ignore();
    }

    // Qt reports the second press of a quick pair as a double click instead of a press. With a
    // handler bound, DoubleClick takes its place and MouseDown is raised for the first press only;
    // other buttons fall through to mousePressEvent, which ignores them.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && owner_->DoubleClick.IsBound()) {
            QPoint at = e->position().toPoint();
            owner_->DoubleClick.Raise(*owner_, at.x(), at.y());
            e->accept();
            return;
        }
        // Without a handler the second click of a quick pair is one more press.
        mousePressEvent(e);
    }

private:
    Canvas* owner_;
};

} // namespace

// Starts with no focus policy so that the widget agrees with allowFocus_, which begins as false.
Canvas::Canvas() {
    auto* w = new CanvasWidget(this);
    w->setFocusPolicy(Qt::NoFocus);
    SetWidget(w);
}

const PropertyTable& Canvas::Properties() const {
    using T = ValueType;
    static const PropertyTable t(&RectControl::Properties(),
                                 {
                                     prop::Stored("DoubleBuffer", T::Boolean),
                                     prop::Stored("AllowFocusRing", T::Boolean),
                                     prop::Make("AllowFocus", T::Boolean, &Canvas::SetAllowFocus, &Canvas::AllowFocus),
                                     prop::Stored("AllowTabs", T::Boolean),
                                     prop::Make("Transparent", T::Boolean, &Canvas::SetTransparent, &Canvas::Transparent),
                                 });
    return t;
}

void Canvas::SetBackdrop(Ref<Picture> p) {
    backdrop_ = std::move(p);
    Refresh();
}

// The Qt cursor is built at this moment from the cursor object. Nil removes the widget's own
// cursor, so the one of its parent shows again.
void Canvas::SetMouseCursor(Ref<MouseCursor> c) {
    cursor_ = std::move(c);
    if (cursor_) Widget()->setCursor(ToQCursor(*cursor_));
    else Widget()->unsetCursor();
}

void Canvas::SetTransparent(bool t) {
    transparent_ = t;
    // Either way nothing is filled: what lies below shows where nothing is drawn.
    Widget()->setAttribute(Qt::WA_NoSystemBackground, t);
    Refresh();
}

// With focus allowed, the canvas can take it by click as well as by the Tab key.
void Canvas::SetAllowFocus(bool f) {
    allowFocus_ = f;
    Widget()->setFocusPolicy(f ? Qt::StrongFocus : Qt::NoFocus);
}

// ================================================================ Label

namespace {
QLabel* LabelOf(const Label* l) { return static_cast<QLabel*>(l->Widget()); }
}

// Plain text keeps Qt from reading markup in a caption, so "<b>" shows as typed. The last calls
// push the fields' initial values into the new widget, which would otherwise keep Qt's defaults
// until a setter ran.
Label::Label() {
    auto* w = new QLabel;
    w->setTextFormat(Qt::PlainText);
    w->setTextInteractionFlags(Qt::NoTextInteraction);
    SetWidget(w);
    ApplyFont();
    SetTextColor(textColor_);
    SetTextAlignment(alignment_);
}

const PropertyTable& Label::Properties() const {
    using T = ValueType;
    static const PropertyTable t(&TextControl::Properties(),
                                 {
                                     prop::Make("Text", T::String, &Label::SetText, &Label::Text),
                                     prop::Make("TextColor", T::Color, &Label::SetTextColor, &Label::TextColor),
                                     prop::Make("TextAlignment", T::IntegerCode, &Label::SetTextAlignment,
                                                &Label::TextAlignment),
                                     prop::Make("Multiline", T::Boolean, &Label::SetMultiline, &Label::Multiline),
                                     prop::Make("Selectable", T::Boolean, &Label::SetSelectable, &Label::Selectable),
                                 });
    return t;
}

std::string Label::Text() const { return LabelOf(this)->text().toStdString(); }
void Label::SetText(const std::string& t) { LabelOf(this)->setText(Q(t)); }

// Changes one role in a copy of the label's present palette and sets it back, so the other colours
// are kept. WindowText is the role QLabel draws its text with.
void Label::SetTextColor(Color c) {
    textColor_ = c;
    QPalette pal = LabelOf(this)->palette();
    pal.setColor(QPalette::WindowText, ToQColor(c));
    LabelOf(this)->setPalette(pal);
}

// 2 centres and 3 aligns right; any other value, including 0, aligns left. The text is centred
// vertically in all cases, and the given number is kept unchanged.
void Label::SetTextAlignment(int64_t a) {
    alignment_ = a;
    Qt::Alignment h = a == 2 ? Qt::AlignHCenter : a == 3 ? Qt::AlignRight : Qt::AlignLeft;
    LabelOf(this)->setAlignment(h | Qt::AlignVCenter);
}

bool Label::Multiline() const { return LabelOf(this)->wordWrap(); }
void Label::SetMultiline(bool m) { LabelOf(this)->setWordWrap(m); }

bool Label::Selectable() const { return LabelOf(this)->textInteractionFlags() & Qt::TextSelectableByMouse; }
void Label::SetSelectable(bool s) {
    LabelOf(this)->setTextInteractionFlags(s ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                             : Qt::NoTextInteraction);
}

// ================================================================ Rectangle

namespace {

// Fills the area, then lays four border strips over it: top and left in one colour, bottom and
// right in the other.
class RectangleWidget : public QWidget {
public:
    explicit RectangleWidget(Rectangle* owner) : owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width(), h = height();
        p.fillRect(0, 0, w, h, ToQColor(owner_->FillColor()));
        // Rounded to whole pixels with negative values raised to 0, so a thickness of 0.4 draws no
        // border and 1.5 draws 2 pixels.
        const int t = std::max(0, int(std::lround(owner_->BorderThickness())));
        // Each edge at most half the side, so opposite edges never overlap.
        const int tv = std::min(t, h / 2), th = std::min(t, w / 2);
        const QColor tl = ToQColor(owner_->TopLeftColor()), br = ToQColor(owner_->BottomRightColor());
        p.fillRect(0, 0, w, tv, tl);
        p.fillRect(0, 0, th, h, tl);
        // The bottom and right strips come last, so the two corners shared by both colours, top
        // right and bottom left, take the bottom-right colour.
        p.fillRect(0, h - tv, w, tv, br);
        p.fillRect(w - th, 0, th, h, br);
    }

private:
    Rectangle* owner_;
};

} // namespace

Rectangle::Rectangle() { SetWidget(new RectangleWidget(this)); }

const PropertyTable& Rectangle::Properties() const {
    using T = ValueType;
    static const PropertyTable t(&RectControl::Properties(),
                                 {
                                     prop::Make("FillColor", T::Color, &Rectangle::SetFillColor, &Rectangle::FillColor),
                                     prop::Make("TopLeftColor", T::Color, &Rectangle::SetTopLeftColor,
                                                &Rectangle::TopLeftColor),
                                     prop::Make("BottomRightColor", T::Color, &Rectangle::SetBottomRightColor,
                                                &Rectangle::BottomRightColor),
                                     prop::Make("BorderThickness", T::Double, &Rectangle::SetBorderThickness,
                                                &Rectangle::BorderThickness),
                                 });
    return t;
}

// ================================================================ PopupMenu

namespace {

class ComboWidget : public QComboBox {
public:
    ~ComboWidget() override { blockSignals(true); } // no Change from a control going away
    // Set by AddRows while it works; the index handler then raises no Change.
    bool appending = false;
};

ComboWidget* ComboOf(const PopupMenu* m) { return static_cast<ComboWidget*>(m->Widget()); }

} // namespace

// Change follows Qt's index signal, so a selection made by the program raises it just like one
// made by the user. The signal fires only when the index really changes.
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
    // Adding "A" and "B" to an empty menu moves the index from -1 to 0 inside addItems and back to
    // -1 below, both while appending is set, so no Change is raised. If a row was selected before,
    // it stays selected, since new rows go to the end.
    const int before = w->currentIndex();
    // QComboBox selects the first row of an empty menu by itself; only the
    // program's own selection counts.
    w->appending = true;
    w->addItems(list);
    if (before == -1) w->setCurrentIndex(-1);
    w->appending = false;
}

// If a row was selected, clearing moves the index to -1, and Change is raised for it.
void PopupMenu::RemoveAllRows() { ComboOf(this)->clear(); }

int64_t PopupMenu::RowCount() const { return ComboOf(this)->count(); }

// Throws for a row that does not exist, including -1; SelectedRowValue tests for "no selection"
// first and so returns an empty string instead.
std::string PopupMenu::RowTextAt(int64_t row) const {
    if (row < 0 || row >= RowCount())
        throw OutOfBoundsException("pop-up menu row " + std::to_string(row) + " does not exist");
    return ComboOf(this)->itemText(int(row)).toStdString();
}

int64_t PopupMenu::SelectedRowIndex() const { return ComboOf(this)->currentIndex(); }

void PopupMenu::SetSelectedRowIndex(int64_t row) {
    // A record may name a row before any exist; such a row selects nothing.
    if (row < -1 || row >= RowCount()) return;
    // Here -1 deselects. An index past the last row never arrives, so it leaves the present
    // selection as it was, and a record must add its rows before this property can take effect.
    ComboOf(this)->setCurrentIndex(int(row));
}

std::string PopupMenu::SelectedRowValue() const {
    int64_t row = SelectedRowIndex();
    return row < 0 ? std::string() : RowTextAt(row);
}

// ================================================================ Timer

struct Timer::TimerPrivate {
    QTimer timer;
};

// The QTimer always repeats; Fire makes a single run out of it by stopping it.
Timer::Timer() : t_(std::make_unique<TimerPrivate>()) {
    QObject::connect(&t_->timer, &QTimer::timeout, &t_->timer, [this] { Fire(); });
}

// Defined here because unique_ptr needs the complete TimerPrivate to destroy it.
Timer::~Timer() = default;

const PropertyTable& Timer::Properties() const {
    using T = ValueType;
    static const PropertyTable t(&Control::Properties(),
                                 {
                                     prop::Make("Period", T::Integer, &Timer::SetPeriod, &Timer::Period),
                                     prop::Make("RunMode", T::IntegerCode, &Timer::SetRunMode, &Timer::RunMode),
                                 });
    return t;
}

// Negative periods become 0. On a running timer the wait begins anew with the new period; on a
// stopped one the value is only kept for the next start. QTimer takes an int, so longer values are
// capped at INT32_MAX milliseconds, about 24.8 days.
void Timer::SetPeriod(int64_t ms) {
    period_ = std::max<int64_t>(0, ms);
    if (t_->timer.isActive()) t_->timer.start(int(std::min<int64_t>(period_, INT32_MAX)));
}

// The mode is stored even while the timer is disabled, so enabling it later can start it. A timer
// that is already running is left alone, so changing between the running modes does not restart
// its wait.
void Timer::SetRunMode(int64_t mode) {
    mode_ = mode;
    bool run = Enabled() && mode_ != Off;
    if (!run) t_->timer.stop();
    else if (!t_->timer.isActive()) t_->timer.start(int(std::min<int64_t>(period_, INT32_MAX)));
}

// The base class must record the new state first, because SetRunMode reads Enabled(). Passing the
// stored mode again then starts or stops the QTimer to match.
void Timer::SetEnabled(bool e) {
    Control::SetEnabled(e);
    SetRunMode(mode_);
}

bool Timer::IsRunning() const { return t_->timer.isActive(); }

// A single run is switched off before Action is raised, so a handler may set RunMode to start the
// timer again; switching off afterwards would cancel that.
void Timer::Fire() {
    if (mode_ == Single) SetRunMode(Off);
    Action.Raise(*this);
}

// ================================================================ Toolbar

namespace {
// Hides the tooltip a tool button would otherwise make from its caption.
class NoTipFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the tooltip event. Other events, and buttons not marked with the
    // property, pass through.
    bool eventFilter(QObject* watched, QEvent* e) override {
        return e->type() == QEvent::ToolTip && watched->property("tkNoTip").toBool();
    }
};
} // namespace

struct Toolbar::ToolbarPrivate {
    // The window's frame becomes the bar's parent and may delete it first; QPointer then turns
    // null, and the methods test for that.
    QPointer<QToolBar> bar;
    QObject* noTip = nullptr; // owned by the bar
    // Keeps the items alive for the raw pointers held by the button connections.
    std::vector<Ref<ToolItem>> items;
    bool attached = false;
};

// The bar has no parent until AttachTo places it in a window, so until then only the destructor
// would free it.
Toolbar::Toolbar() : p_(std::make_unique<ToolbarPrivate>()) {
    auto* bar = new QToolBar;
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    p_->noTip = new NoTipFilter(bar);
    p_->bar = bar;
}

Toolbar::~Toolbar() {
    if (p_->bar) delete p_->bar.data(); // unless its window went first
}

const PropertyTable& Toolbar::Properties() const {
    using T = ValueType;
    static const PropertyTable t(&Control::Properties(),
                                 {
                                     prop::Stored("InitialParent", T::String),
                                     prop::Stored("TabPanelIndex", T::Integer),
                                 });
    return t;
}

// A nil window or one without a frame leaves the bar unplaced. Visibility set before this point
// was only recorded by the base class, so a hidden toolbar is hidden here, once it has a window.
void Toolbar::AttachTo(Window* w) {
    Control::AttachTo(w);
    if (!w || !p_->bar) return;
    QMainWindow* frame = FrameOf(*w);
    if (!frame) return;
    frame->addToolBar(Qt::TopToolBarArea, p_->bar);
    p_->attached = true;
    if (!Visible()) p_->bar->hide();
}

void Toolbar::SetVisible(bool v) {
    Control::SetVisible(v);
    // A toolbar outside a window would show as a window of its own.
    if (p_->attached && p_->bar) p_->bar->setVisible(v);
}

// The item is recorded before the bar is checked, so Count, Item and Click know it even when the
// bar is gone.
void Toolbar::AddItem(Ref<ToolItem> item) {
    NotNil(item, "toolbar item");
    QToolBar* bar = p_->bar;
    p_->items.push_back(item);
    if (!bar) return;
    switch (item->Style) {
    case ToolItem::FlexibleSpace: {
        // An empty widget that takes all spare width, which pushes the items after it towards the
        // far end.
        auto* spacer = new QWidget(bar);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        bar->addWidget(spacer);
        break;
    }
    case ToolItem::Separator: bar->addSeparator(); break;
    default: {
        // Caption, icon, enabled state and tooltip are copied into the action now, at the time of
        // adding.
        QAction* a = bar->addAction(Q(item->Caption));
        if (item->Icon) a->setIcon(QIcon(QPixmap::fromImage(ToQImage(*item->Icon))));
        a->setEnabled(item->Enabled);
        const std::string tip = item->HoverText();
        a->setToolTip(Q(tip));
        if (QWidget* button = bar->widgetForAction(a)) {
            // For an empty tooltip, Qt would show the caption as one; the mark tells the shared
            // event filter to suppress it on this button.
            button->setProperty("tkNoTip", tip.empty());
            button->installEventFilter(p_->noTip);
        }
        ToolItem* raw = item.get();
        // The bar is the context, so the connection ends with it. The raw pointer stays valid
        // because the items list holds a reference to the item.
        QObject::connect(a, &QAction::triggered, bar, [this, raw] { Action.Raise(*this, *raw); });
        break;
    }
    }
}

int64_t Toolbar::Count() const { return int64_t(p_->items.size()); }

Ref<ToolItem> Toolbar::Item(int64_t index) const {
    if (index < 0 || index >= Count())
        throw OutOfBoundsException("toolbar item " + std::to_string(index) + " does not exist");
    return p_->items[size_t(index)];
}

// Acts by item name without going through the Qt button, so it also works without a bar. The first
// item with the name settles the matter: a disabled one, or one that is no push button, is passed
// over silently, and only an unknown name throws.
void Toolbar::Click(std::string_view itemName) {
    for (const Ref<ToolItem>& item : p_->items) {
        if (item->Name != itemName) continue;
        if (item->Style == ToolItem::PushButton && item->Enabled) Action.Raise(*this, *item);
        return;
    }
    throw OutOfBoundsException("the toolbar has no item " + std::string(itemName));
}

QWidget* Toolbar::Widget() const { return p_->bar; }

// ================================================================ Clipboard, Screen

namespace Clipboard {
// Nil empties the clipboard instead of leaving the old content in place.
void SetPicture(Ref<Picture> p) {
    QClipboard* c = QGuiApplication::clipboard();
    if (!p) {
        c->clear();
        return;
    }
    c->setImage(ToQImage(*p).convertToFormat(QImage::Format_ARGB32));
}

// Returns nil when the clipboard offers no image. Otherwise the new picture gets the image's pixel
// size and its own 32-bit copy with alpha.
Ref<Picture> GetPicture() {
    QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) return nullptr;
    auto p = std::make_shared<Picture>(image.width(), image.height());
    p->SetImage(image.convertToFormat(QImage::Format_ARGB32));
    return p;
}
} // namespace Clipboard

namespace Screen {
namespace {
// The main screen first, then the others in the system's order.
QList<QScreen*> Screens() {
    QList<QScreen*> all = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    // The main screen is moved, not added again, so the count stays the same: an order of B, A
    // with A as the main one becomes A, B. With no main screen the system's order stands.
    if (primary && all.removeOne(primary)) all.prepend(primary);
    return all;
}
// Index 0 is the main screen. The list is fetched anew on each call, so an index can mean another
// screen after one is connected or removed. The screen belongs to Qt and must not be deleted.
QScreen* At(int64_t index) {
    QList<QScreen*> all = Screens();
    if (index < 0 || index >= all.size())
        throw OutOfBoundsException("screen " + std::to_string(index) + " does not exist");
    return all[int(index)];
}
} // namespace

int64_t Count() { return QGuiApplication::screens().size(); }
// Sizes come from Qt's geometry, which is in device-independent pixels: a screen 3840 pixels wide
// at a scale of 2 reports 1920.
int64_t Width(int64_t index) { return At(index)->geometry().width(); }
int64_t Height(int64_t index) { return At(index)->geometry().height(); }
} // namespace Screen

} // namespace tk
