// The toolkit's controls over real Qt widgets on the offscreen platform.
#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/FolderItem.h"
#include "toolkit/Picture.h"
#include "toolkit/QtAccess.h"
#include "toolkit/Record.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

using namespace tk;

namespace {

// The colour is set before the ratio, and the ratio changes only how many points the image covers:
// w and h stay pixel counts, so Filled(20, 20, c, 2) is 20 pixels but 10 points wide. SetImage
// then puts this image in the new picture.
Ref<Picture> Filled(int w, int h, QColor c, qreal ratio = 1) {
    auto p = std::make_shared<Picture>(w, h);
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    img.setDevicePixelRatio(ratio);
    p->SetImage(img);
    return p;
}

// Showing comes first so that Qt has polished the widget before grab() paints it. The fixed ARGB32
// format keeps pixel comparisons independent of the format the pixmap happened to have. The widget
// stays shown afterwards.
QImage Grab(RectControl& c) {
    c.Widget()->show();
    return c.Widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// x and y count image pixels, which equal widget points only while the screen's ratio is 1.
// Outside the image pixelColor() returns an invalid colour, which matches no expected one.
QColor At(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

// Positions are relative to the parent widget. Call this after setParent(), because
// QWidget::setParent() moves the widget to (0, 0) of its new parent.
void Frame(RectControl& c, int left, int top, int width, int height) {
    c.SetLeft(left);
    c.SetTop(top);
    c.SetWidth(width);
    c.SetHeight(height);
}

// The cast is unchecked: it holds only while a ListBox's widget is a QListWidget, and a change of
// that class has to change this helper too.
QListWidget* ListOf(ListBox& l) { return static_cast<QListWidget*>(l.Widget()); }

} // namespace

// ---------------------------------------------------------------- records

// Each control accepts every property its records carry, with the record's
// value type; a name or type missing from a table fails ApplyRecord.
TEST(ControlRecords, AcceptEveryPropertyOfTheirRecords) {
    // Takes a record by value and returns it with the font and data properties appended, so
    // text(rect(Record())) stacks both shared groups before a control adds its own properties.
    auto text = [](Record r) {
        return r.Str("FontName", "System").Single("FontSize", 0).Byte("FontUnit", 0).Bool("Bold", false)
            .Bool("Italic", false).Bool("Underline", false).Str("DataField", "").Str("DataSource", "");
    };
    // The group shared by the controls that have a place in a window. Timer and Toolbar below
    // spell out their own shorter lists instead.
    auto rect = [](Record r) {
        return r.Int("Left", 1).Int("Top", 2).Int("Width", 30).Int("Height", 40).Bool("Visible", true)
            .Bool("Enabled", true).Int("Index", kNoIndex).Str("Name", "C").Str("InitialParent", "")
            .Str("Tooltip", "").Int("TabIndex", 0).Int("TabPanelIndex", 0).Bool("TabStop", true)
            .Bool("LockLeft", true).Bool("LockTop", true).Bool("LockRight", false).Bool("LockBottom", false)
            .Bool("AllowAutoDeactivate", true).Bool("Transparent", true);
    };

    ListBox list;
    ApplyRecord(list, text(rect(Record()))
                          .Int("ColumnCount", 1).Str("ColumnWidths", "").Int("DefaultRowHeight", -1)
                          .Int("HeadingIndex", -1).Str("InitialValue", "").Bool("RequiresSelection", false)
                          .Int("_ScrollOffset", 0).Int("_ScrollWidth", -1).Bool("HasBorder", true)
                          .Code("GridLinesHorizontalStyle", 0).Code("GridLinesVerticalStyle", 0)
                          .Bool("HasHeader", false).Bool("HasHorizontalScrollbar", false)
                          .Bool("HasVerticalScrollbar", true).Bool("DropIndicatorVisible", false)
                          .Bool("AllowFocusRing", true).Bool("AllowAutoHideScrollbars", true)
                          .Bool("AllowResizableColumns", false).Bool("AllowRowDragging", false)
                          .Bool("AllowRowReordering", false).Bool("AllowExpandableRows", false)
                          .Code("RowSelectionType", 0).Bytes());

    // A canvas record has the position group but no font group, so text() is left out here and for
    // the rectangle.
    Canvas canvas;
    ApplyRecord(canvas, rect(Record())
                            .Bool("DoubleBuffer", false).Bool("AllowFocusRing", true).Bool("AllowFocus", false)
                            .Bool("AllowTabs", false).Bytes());

    Label label;
    ApplyRecord(label, text(rect(Record()))
                           .Str("Text", "t").Colour("TextColor", 0, 0, 0).Code("TextAlignment", 0)
                           .Bool("Multiline", false).Bool("Selectable", false).Bytes());

    Rectangle rectangle;
    ApplyRecord(rectangle, rect(Record())
                               .Colour("FillColor", 1, 2, 3).Colour("TopLeftColor", 4, 5, 6)
                               .Colour("BottomRightColor", 7, 8, 9).Double("BorderThickness", 2).Bytes());

    PopupMenu popup;
    ApplyRecord(popup, text(rect(Record())).Str("InitialValue", "").Int("SelectedRowIndex", 0).Bytes());

    // A timer has no position, so its record starts from an empty Record rather than from rect().
    Timer timer;
    ApplyRecord(timer, Record().Int("Index", kNoIndex).Str("Name", "T").Bool("Enabled", true)
                           .Bool("Visible", true).Int("Period", 250).Code("RunMode", 0).Bytes());
    // Accepting a property is not enough: this checks that the value also arrived in the control.
    EXPECT_EQ(timer.Period(), 250);

    Toolbar toolbar;
    ApplyRecord(toolbar, Record().Bool("Enabled", true).Int("Index", kNoIndex).Str("InitialParent", "")
                             .Str("Name", "TB").Int("TabPanelIndex", 0).Bool("Visible", true).Bytes());
    EXPECT_EQ(toolbar.Name(), "TB");

    // Stored values read back as given.
    EXPECT_EQ(std::get<int64_t>(list.GetProperty("DefaultRowHeight")), -1);
    // Read through the typed getter rather than GetProperty(), so a value that was stored under
    // the name but never reached the canvas's own member would fail here.
    EXPECT_EQ(canvas.Transparent(), true) << "Canvas has its own Transparent with behaviour";
    EXPECT_DOUBLE_EQ(rectangle.BorderThickness(), 2);
    // Colour() is given three components, and the fourth member of the Color reads back as 0.
    EXPECT_EQ(rectangle.BottomRightColor(), (Color{7, 8, 9, 0}));
}

TEST(ControlRecords, FontOfTheRecordReachesTheWidget) {
    ListBox list;
    ApplyRecord(list, Record().Str("FontName", "Verdana").Single("FontSize", 12).Bool("Bold", true).Bytes());
    QFont f = list.Widget()->font();
    // The size is compared in pixels, not points: QFont::pixelSize() is -1 for a font whose size
    // was set in points, so this also proves which unit the control used.
    EXPECT_EQ(f.pixelSize(), 12);
    EXPECT_EQ(f.family(), "Verdana");
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(f.italic());
    // std::get throws unless the variant holds exactly this type, so a Single has to be kept as
    // float and not widened to double.
    EXPECT_EQ(std::get<float>(list.GetProperty("FontSize")), 12.0f);

    // Each setter has to change only its own attribute: the check below still wants the bold that
    // came from the record.
    list.SetItalic(true);
    list.SetUnderline(true);
    // 11.6 rounds up to 12; cutting off the fraction would give 11.
    list.SetFontSize(11.6);
    f = list.Widget()->font();
    EXPECT_TRUE(f.italic() && f.underline() && f.bold());
    EXPECT_EQ(f.pixelSize(), 12) << "sizes round to whole pixels";

    // "System" at size 0 is the platform's general font unchanged.
    Label label;
    ApplyRecord(label, Record().Str("FontName", "System").Single("FontSize", 0).Bytes());
    // Family and point size are compared with what Qt itself reports, because the general font
    // differs between machines and no fixed name would hold.
    QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    EXPECT_EQ(label.Widget()->font().family(), system.family());
    EXPECT_EQ(label.Widget()->font().pointSizeF(), system.pointSizeF());

    PopupMenu popup;
    // The same font path for another control, this time through the setters with no record
    // applied.
    popup.SetFontName("Verdana");
    popup.SetFontSize(10);
    EXPECT_EQ(popup.Widget()->font().pixelSize(), 10);
}

// ---------------------------------------------------------------- label

TEST(Label, TextColourAndAlignmentFromTheRecord) {
    // Codes 0 and 1 both mean left, so a table that maps only 1 to 3 would miss the first case.
    struct Case {
        int64_t code;
        Qt::Alignment horizontal;
    } cases[] = {{0, Qt::AlignLeft}, {1, Qt::AlignLeft}, {2, Qt::AlignHCenter}, {3, Qt::AlignRight}};
    // A new label for each code, so an alignment left over from the case before cannot make the
    // next one pass.
    for (const Case& c : cases) {
        Label label;
        ApplyRecord(label, Record().Str("Text", "Desktop Pictures").Colour("TextColor", 200, 10, 20)
                               .Code("TextAlignment", c.code).Bytes());
        auto* q = static_cast<QLabel*>(label.Widget());
        EXPECT_EQ(q->text(), "Desktop Pictures");
        EXPECT_EQ(label.Text(), "Desktop Pictures");
        EXPECT_EQ(q->palette().color(QPalette::WindowText), QColor(200, 10, 20)) << c.code;
        // The vertical part must survive the change of the horizontal one: code 2 gives
        // AlignHCenter | AlignVCenter, and setting the horizontal flag alone would lose the
        // centring.
        EXPECT_EQ(q->alignment(), c.horizontal | Qt::AlignVCenter) << c.code;
    }
}

TEST(Label, MultilineSelectableAndPlainText) {
    Label label;
    auto* q = static_cast<QLabel*>(label.Widget());
    // A QLabel left at its default AutoText would take this string for rich text and hide the
    // tags, so the control has to set PlainText itself.
    label.SetText("<b>not markup</b>");
    EXPECT_EQ(q->textFormat(), Qt::PlainText);
    ApplyRecord(label, Record().Bool("Multiline", true).Bool("Selectable", true).Bytes());
    EXPECT_TRUE(q->wordWrap());
    // Tested with & because other interaction flags may be set along with this one.
    EXPECT_TRUE(q->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The second record proves that both properties can be taken back, not just switched on. Here
    // the flags are compared exactly, so nothing may be left of the selectable state.
    ApplyRecord(label, Record().Bool("Multiline", false).Bool("Selectable", false).Bytes());
    EXPECT_FALSE(q->wordWrap());
    EXPECT_EQ(q->textInteractionFlags(), Qt::NoTextInteraction);
}

// ---------------------------------------------------------------- rectangle

TEST(Rectangle, PaintsFillAndBevelEdges) {
    // These must stay equal to the three colours written into the record in the loop below, since
    // the probes compare against them.
    const QColor fill(10, 20, 30), tl(250, 250, 250), br(90, 90, 90);
    struct Probe {
        int x, y;
        QColor expected;
    };
    // In the 10x10 case with thickness 2, rows and columns 0 and 1 have the top-left colour, 8 and
    // 9 the bottom-right one, and 2 to 7 the fill; the probes sit on both sides of each change. At
    // thickness 0 the fill reaches the corners.
    struct Case {
        int w, h;
        double thickness;
        std::vector<Probe> probes;
    } cases[] = {
        // A separator 3 high: the edges shrink to one row each.
        {996, 3, 3, {{500, 0, tl}, {500, 1, fill}, {500, 2, br}, {0, 1, tl}, {995, 1, br}}},
        {10, 10, 2, {{5, 0, tl}, {5, 1, tl}, {5, 2, fill}, {5, 5, fill}, {5, 7, fill}, {5, 8, br}, {5, 9, br},
                     {0, 5, tl}, {1, 5, tl}, {8, 5, br}, {9, 5, br}}},
        {6, 6, 0, {{0, 0, fill}, {5, 5, fill}}},
    };
    for (const Case& c : cases) {
        Rectangle r;
        ApplyRecord(r, Record().Int("Width", c.w).Int("Height", c.h).Colour("FillColor", 10, 20, 30)
                           .Colour("TopLeftColor", 250, 250, 250).Colour("BottomRightColor", 90, 90, 90)
                           .Double("BorderThickness", c.thickness).Bytes());
        // The size is asserted before any probe is read, so a wrong width or height ends the test
        // instead of giving a row of misleading colour failures.
        QImage img = Grab(r);
        ASSERT_EQ(img.size(), QSize(c.w, c.h));
        for (const Probe& p : c.probes)
            EXPECT_EQ(At(img, p.x, p.y), p.expected) << c.w << "x" << c.h << " at " << p.x << "," << p.y;
    }
}

// ---------------------------------------------------------------- canvas

TEST(Canvas, DrawsBackdropAtOriginThenPaint) {
    // Both cases cover the same area: 10 pixels at ratio 1, and 20 pixels at ratio 2, are 10
    // points each. Drawing the second by its pixel count would cover 20 points and paint over the
    // white probe.
    struct Case {
        const char* what;
        int pixels;
        qreal ratio;
        int coveredPoints;
    } cases[] = {{"standard", 10, 1, 10}, {"high resolution draws at its point size", 20, 2, 10}};
    for (const Case& c : cases) {
        QWidget parent; // gives the canvas something to show through to
        parent.resize(40, 40);
        parent.setAutoFillBackground(true);
        QPalette pal;
        pal.setColor(QPalette::Window, Qt::white);
        parent.setPalette(pal);
        // Declared after parent and so destroyed before it. The other way round, the QWidget would
        // delete its child widgets while the Canvas is still alive.
        Canvas canvas;
        canvas.Widget()->setParent(&parent);
        Frame(canvas, 0, 0, 30, 30);
        canvas.SetBackdrop(Filled(c.pixels, c.pixels, Qt::red, c.ratio));
        parent.show();
        // The parent is grabbed, not the canvas, because only then does its white background show
        // through where the canvas paints nothing.
        QImage img = parent.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(At(img, 0, 0), QColor(Qt::red)) << c.what;
        // With 10 covered points this is pixel (9, 9), the last one inside the backdrop. The next
        // check reads (12, 12), outside the backdrop but still inside the 30 point canvas.
        EXPECT_EQ(At(img, c.coveredPoints - 1, c.coveredPoints - 1), QColor(Qt::red)) << c.what;
        EXPECT_EQ(At(img, c.coveredPoints + 2, c.coveredPoints + 2), QColor(Qt::white))
            << c.what << ": nothing is filled outside the backdrop";
    }
}

TEST(Canvas, PaintDrawsOverTheBackdrop) {
    Canvas canvas;
    Frame(canvas, 0, 0, 30, 30);
    canvas.SetBackdrop(Filled(30, 30, Qt::red));
    auto blue = Filled(10, 10, Qt::blue);
    int paints = 0;
    // The handler draws into a picture as wide as the canvas, which is then laid over the
    // backdrop. The blue square covers 5 to 14 in both directions, so (6, 6) is inside it while
    // (0, 0) and (20, 20) must still show red.
    canvas.Paint.Bind([&](Canvas& c, Graphics& g, const std::vector<Rect>& rects) {
        ++paints;
        EXPECT_EQ(&c, &canvas);
        EXPECT_EQ(g.Target().Width(), 30);
        EXPECT_FALSE(rects.empty());
        g.DrawPicture(*blue, 5, 5);
    });
    QImage img = Grab(canvas);
    // At least one and not exactly one: showing the widget and grabbing it may each cause a paint.
    EXPECT_GE(paints, 1);
    EXPECT_EQ(At(img, 0, 0), QColor(Qt::red));
    EXPECT_EQ(At(img, 6, 6), QColor(Qt::blue));
    EXPECT_EQ(At(img, 20, 20), QColor(Qt::red)) << "the scratch picture is transparent where Paint drew nothing";
}

// A press the child does not handle goes on to the canvas below it.
TEST(Canvas, UnhandledMouseDownReachesTheParent) {
    // The child's return value decides: true keeps the press, false passes it on to the parent.
    for (bool childHandles : {false, true}) {
        Canvas parent, child;
        Frame(parent, 0, 0, 100, 100);
        // The child gets its parent before its frame, so that 10, 20 is its place inside the
        // parent and not lost in the move to (0, 0).
        child.Widget()->setParent(parent.Widget());
        Frame(child, 10, 20, 30, 30);
        std::vector<std::pair<int64_t, int64_t>> parentGot, childGot;
        parent.MouseDown.Bind([&](Canvas&, int64_t x, int64_t y) { parentGot.push_back({x, y}); return true; });
        child.MouseDown.Bind([&](Canvas&, int64_t x, int64_t y) { childGot.push_back({x, y}); return childHandles; });
        parent.Widget()->show();

        QTest::mouseClick(child.Widget(), Qt::LeftButton, {}, QPoint(5, 6));
        ASSERT_EQ(childGot.size(), 1u);
        EXPECT_EQ(childGot[0], (std::pair<int64_t, int64_t>{5, 6}));
        if (childHandles) {
            EXPECT_TRUE(parentGot.empty());
        } else {
            ASSERT_EQ(parentGot.size(), 1u);
            // The coordinates are translated on the way up: (5, 6) in a child placed at (10, 20)
            // is (15, 26) in the parent.
            EXPECT_EQ(parentGot[0], (std::pair<int64_t, int64_t>{15, 26}));
        }
    }
}

TEST(Canvas, DoubleClickWithoutHandlerIsAnotherPress) {
    // Without a DoubleClick handler the event counts as one more MouseDown; with one it raises
    // DoubleClick only, so the two counters are never both raised.
    for (bool bound : {false, true}) {
        Canvas canvas;
        Frame(canvas, 0, 0, 50, 50);
        int downs = 0, doubles = 0;
        canvas.MouseDown.Bind([&](Canvas&, int64_t, int64_t) { ++downs; return true; });
        if (bound) canvas.DoubleClick.Bind([&](Canvas&, int64_t x, int64_t y) {
            ++doubles;
            EXPECT_EQ(x, 7);
            EXPECT_EQ(y, 8);
        });
        canvas.Widget()->show();
        // The event is built by hand and sent alone, with no press before it, so a count in downs
        // can only come from the double click itself.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(7, 8), canvas.Widget()->mapToGlobal(QPointF(7, 8)),
                        Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas.Widget(), &dbl);
        EXPECT_EQ(downs, bound ? 0 : 1);
        EXPECT_EQ(doubles, bound ? 1 : 0);
    }

    Canvas canvas;
    int downs = 0;
    canvas.MouseDown.Bind([&](Canvas&, int64_t, int64_t) { ++downs; return true; });
    canvas.Widget()->show();
    QTest::mouseClick(canvas.Widget(), Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(downs, 0) << "only the left button presses";
}

TEST(Canvas, FocusAndMouseCursors) {
    QWidget below;
    // This cursor is there for the last check: a widget without a cursor of its own shows its
    // parent's.
    below.setCursor(Qt::WaitCursor);
    Canvas canvas;
    canvas.Widget()->setParent(&below);
    // Focus is off until a record asks for it.
    EXPECT_EQ(canvas.Widget()->focusPolicy(), Qt::NoFocus);
    ApplyRecord(canvas, Record().Bool("AllowFocus", true).Bytes());
    EXPECT_EQ(canvas.Widget()->focusPolicy(), Qt::StrongFocus);

    // Qt has no magnifier shapes, so those two names give a bitmap cursor. The other names map to
    // one of Qt's own shapes.
    struct Case {
        const char* name;
        Qt::CursorShape shape;
    } cases[] = {
        {"ArrowAllDirections", Qt::SizeAllCursor}, {"ArrowEastWest", Qt::SizeHorCursor},
        {"ArrowNortheastSouthwest", Qt::SizeBDiagCursor}, {"ArrowNorthSouth", Qt::SizeVerCursor},
        {"ArrowNorthwestSoutheast", Qt::SizeFDiagCursor}, {"Copy", Qt::DragCopyCursor},
        {"FingerPointer", Qt::PointingHandCursor}, {"HandClosed", Qt::ClosedHandCursor},
        {"HandOpen", Qt::OpenHandCursor}, {"IBeam", Qt::IBeamCursor}, {"InvisibleCursor", Qt::BlankCursor},
        {"MagnifyLarger", Qt::BitmapCursor}, {"MagnifySmaller", Qt::BitmapCursor},
        {"SplitterEastWest", Qt::SplitHCursor}, {"SplitterNorthSouth", Qt::SplitVCursor},
        {"StandardPointer", Qt::ArrowCursor}, {"Wait", Qt::WaitCursor},
    };
    for (const Case& c : cases) {
        Ref<MouseCursor> m = MouseCursor::BuiltIn(c.name);
        // Asserted and not just expected, since the next line dereferences the result.
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->BuiltInName(), c.name);
        canvas.SetMouseCursor(m);
        EXPECT_EQ(canvas.Widget()->cursor().shape(), c.shape) << c.name;
        // Compares pointers: the canvas hands back the same cursor object and not an equal copy.
        EXPECT_EQ(canvas.GetMouseCursor(), m);
    }
    // An unknown name gives null rather than an exception, so callers have to check the result.
    EXPECT_FALSE(MouseCursor::BuiltIn("NoSuchCursor"));
    // The two magnifiers differ: one has a plus, the other a minus.
    canvas.SetMouseCursor(MouseCursor::BuiltIn("MagnifyLarger"));
    // The image is taken before the second cursor is set, because afterwards the widget has only
    // the new one.
    QImage larger = canvas.Widget()->cursor().pixmap().toImage();
    canvas.SetMouseCursor(MouseCursor::BuiltIn("MagnifySmaller"));
    EXPECT_NE(larger, canvas.Widget()->cursor().pixmap().toImage());

    // The two numbers are the hot spot, in the order x, y.
    canvas.SetMouseCursor(std::make_shared<MouseCursor>(Filled(16, 16, Qt::green), 3, 4));
    QCursor fromPicture = canvas.Widget()->cursor();
    EXPECT_EQ(fromPicture.shape(), Qt::BitmapCursor);
    EXPECT_EQ(fromPicture.hotSpot(), QPoint(3, 4));
    // A cursor object without a picture and no cursor object at all are different: the first shows
    // the arrow, while the second clears the widget's cursor so that the parent's wait cursor
    // shows again.
    canvas.SetMouseCursor(std::make_shared<MouseCursor>(nullptr, 0, 0));
    EXPECT_EQ(canvas.Widget()->cursor().shape(), Qt::ArrowCursor);
    canvas.SetMouseCursor(nullptr);
    EXPECT_EQ(canvas.Widget()->cursor().shape(), Qt::WaitCursor) << "no cursor of its own: the parent's shows";
}

// ---------------------------------------------------------------- list box

TEST(ListBox, RecordSetsFrameScrollbarsRowsAndDragging) {
    ListBox list;
    QListWidget* q = ListOf(list);
    // InitialValue mixes all three line endings. "\r\n" has to count as one break: taken as two it
    // would put an empty row before "Four" and give five rows instead of four.
    ApplyRecord(list, Record().Bool("HasBorder", false).Bool("HasHorizontalScrollbar", false)
                          .Bool("HasVerticalScrollbar", true).Bool("AllowAutoHideScrollbars", false)
                          .Bool("AllowRowDragging", true).Str("InitialValue", "One\rTwo\nThree\r\nFour").Bytes());
    EXPECT_EQ(q->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(q->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Two properties decide this policy together: a vertical scrollbar that may not hide itself is
    // always on. Once hiding is allowed below, the same scrollbar becomes AsNeeded.
    EXPECT_EQ(q->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(q->dragEnabled());
    ASSERT_EQ(list.RowCount(), 4);
    EXPECT_EQ(list.CellTextAt(2), "Three");
    EXPECT_EQ(list.CellTextAt(3), "Four");

    // This record does not mention HasVerticalScrollbar, so the control has to combine the new
    // value with the one it kept from the first record.
    ApplyRecord(list, Record().Bool("HasBorder", true).Bool("AllowAutoHideScrollbars", true)
                          .Bool("AllowRowDragging", false).Bytes());
    EXPECT_NE(q->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(q->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_FALSE(q->dragEnabled());
    EXPECT_EQ(q->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST(ListBox, SelectionEdgeCases) {
    ListBox list;
    // -1 stands for no selection, and the selected value is then an empty string rather than an
    // error.
    EXPECT_EQ(list.SelectedRowIndex(), -1);
    EXPECT_EQ(list.SelectedRowValue(), "");
    list.SetSelectedRowIndex(0); // no rows yet
    EXPECT_EQ(list.SelectedRowIndex(), -1);

    list.AddRow("Abstract");
    // The vector holds the cells of one row: the name goes to column 0 and the path to column 1.
    list.AddRow(std::vector<std::string>{"Nature", "/pictures/Nature"});
    list.AddRow("Solid Colors");
    // With three rows, 0 to 2 select. Any other index, such as 3 (one past the end), -5 or 1000,
    // clears the selection; it is neither clamped nor refused.
    struct Case {
        int64_t set, expected;
    } cases[] = {{1, 1}, {-1, -1}, {2, 2}, {3, -1}, {0, 0}, {-5, -1}, {1000, -1}};
    for (const Case& c : cases) {
        // Without this the cases that expect -1 could pass although the call did nothing, because
        // the list might already have no selection.
        list.SetSelectedRowIndex(1); // start from a selection each time
        list.SetSelectedRowIndex(c.set);
        EXPECT_EQ(list.SelectedRowIndex(), c.expected) << "set " << c.set;
        EXPECT_EQ(list.SelectedRowValue(), c.expected < 0 ? "" : list.CellTextAt(c.expected)) << "set " << c.set;
    }

    EXPECT_EQ(list.CellTextAt(1, 1), "/pictures/Nature");
    // A missing cell in an existing row is empty text, while a row that does not exist throws.
    EXPECT_EQ(list.CellTextAt(0, 1), "");
    EXPECT_THROW(list.CellTextAt(3), OutOfBoundsException);
    EXPECT_THROW(list.CellTextAt(-1), OutOfBoundsException);

    list.SetSelectedRowIndex(2);
    // Removing the rows has to drop the selection as well; a kept index of 2 would point past the
    // end.
    list.RemoveAllRows();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.SelectedRowIndex(), -1);
    list.AddRow("Again");
    EXPECT_EQ(list.SelectedRowIndex(), -1) << "new rows do not bring back the old selection";
}

TEST(ListBox, DoubleClickSeesTheClickedRowSelected) {
    ListBox list;
    Frame(list, 0, 0, 200, 200);
    for (const char* r : {"A", "B", "C"}) list.AddRow(r);
    // -2 is neither a row nor the -1 of no selection, so a handler that never ran cannot look like
    // a valid result.
    int64_t seen = -2;
    int count = 0;
    list.DoubleClick.Bind([&](ListBox& l) { ++count; seen = l.SelectedRowIndex(); });
    list.Widget()->show();
    QListWidget* q = ListOf(list);
    // visualItemRect() gives viewport coordinates, which is why the mouse events go to the
    // viewport and not to the list widget.
    QPoint at = q->visualItemRect(q->item(1)).center();
    // The plain click comes first, as it does for a user, and selects the row; the handler must
    // then see row 1 once.
    QTest::mouseClick(q->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(q->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(seen, 1);

    // Even when the press did not select it (a modifier click, say).
    list.SetSelectedRowIndex(-1);
    // Emitting the signal skips the mouse handling, so nothing in Qt selects row 2. The control
    // has to do it before it raises DoubleClick.
    emit q->itemDoubleClicked(q->item(2));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(seen, 2);
}

TEST(ListBox, CellBackgroundPaintReplacesTheBackgroundWhenHandled) {
    for (bool handled : {true, false}) {
        ListBox list;
        Frame(list, 0, 0, 120, 120);
        // Without a frame the viewport starts at the widget's corner, so the item rectangles below
        // can be used directly as pixels of the grabbed image. A border would shift them.
        ApplyRecord(list, Record().Bool("HasBorder", false).Bytes());
        list.AddRow("Row zero");
        list.AddRow("Row one");
        // A set, because a row may be painted more than once.
        std::set<int64_t> rows;
        list.CellBackgroundPaint.Bind([&](ListBox&, Graphics& g, int64_t row, int64_t column) {
            rows.insert(row);
            EXPECT_EQ(column, 0);
            // Covers the whole target, so any pixel of the row that is free of text can be probed.
            auto fill = Filled(int(g.Target().Width()), int(g.Target().Height()), QColor(0, 200, 0));
            g.DrawPicture(*fill, 0, 0);
            return handled;
        });
        QImage img = Grab(list);
        EXPECT_EQ(rows, (std::set<int64_t>{0, 1}));
        QRect r1 = ListOf(list)->visualItemRect(ListOf(list)->item(1));
        // One pixel in from the bottom right corner, away from the text at the left. When the
        // handler returns false, what it drew must not show here.
        QColor corner = At(img, r1.right() - 1, r1.bottom() - 1);
        if (handled) EXPECT_EQ(corner, QColor(0, 200, 0));
        else EXPECT_NE(corner, QColor(0, 200, 0));
    }
}

namespace {
// Plays a file drag by sending the enter and then the drop to the viewport, where an item view
// receives them. sendEvent() returns only after delivery, so the mime data can live on the stack.
void Drop(ListBox& list, const QList<QUrl>& urls, Qt::DropActions actions) {
    QMimeData mime;
    mime.setUrls(urls);
    QWidget* target = ListOf(list)->viewport();
    QDragEnterEvent enter(QPoint(5, 5), actions, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), actions, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
}
} // namespace

TEST(ListBox, FileDropsRaiseDropObject) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only the paths matter: neither file is created, so a drop has to work for names that do not
    // exist on disk.
    const QString a = dir.filePath("a.jpg"), b = dir.filePath("b.png");
    // The web address stands between the two files to show that it is skipped while the files keep
    // their order.
    const QList<QUrl> files = {QUrl::fromLocalFile(a), QUrl("https://example.invalid/x.png"), QUrl::fromLocalFile(b)};

    // The handler gets 0 whenever copying is among the allowed actions, even together with moving,
    // and 1 when only moving is allowed.
    struct Case {
        Qt::DropActions actions;
        int64_t action;
    } cases[] = {{Qt::CopyAction, 0}, {Qt::CopyAction | Qt::MoveAction, 0}, {Qt::MoveAction, 1}};
    for (const Case& c : cases) {
        ListBox list;
        Frame(list, 0, 0, 100, 100);
        // Naming a type is what turns on drops for the widget. It does not filter the dropped
        // files one by one: b.png arrives too, though only image/jpeg is named.
        list.AcceptFileDrop("image/jpeg");
        EXPECT_TRUE(ListOf(list)->acceptDrops());
        std::vector<std::string> got;
        std::string first;
        int64_t action = -1;
        list.DropObject.Bind([&](ListBox&, DragItem& item, int64_t act) {
            // A failed ASSERT inside the lambda leaves only the lambda. The checks after Drop()
            // then fail as well, since the variables keep their starting values.
            ASSERT_TRUE(item.FolderItem);
            // The item offers the files in two ways: FolderItem is the first one, and FolderItems
            // holds all of them, including the first.
            first = item.FolderItem->NativePath();
            for (auto& f : item.FolderItems) got.push_back(f->NativePath());
            action = act;
        });
        list.Widget()->show();
        Drop(list, files, c.actions);
        EXPECT_EQ(first, a.toStdString());
        EXPECT_EQ(got, (std::vector<std::string>{a.toStdString(), b.toStdString()}));
        EXPECT_EQ(action, c.action);
    }

    // Nothing is raised without accepted types or without a file among the URLs.
    ListBox closed, webOnly;
    webOnly.AcceptFileDrop("image/jpeg");
    int drops = 0;
    for (ListBox* l : {&closed, &webOnly}) {
        l->DropObject.Bind([&](ListBox&, DragItem&, int64_t) { ++drops; });
        l->Widget()->show();
    }
    Drop(closed, files, Qt::CopyAction);
    Drop(webOnly, {QUrl("https://example.invalid/x.png")}, Qt::CopyAction);
    EXPECT_EQ(drops, 0);
}

TEST(ListBox, DraggingARowAsksDragRow) {
    for (bool allowed : {true, false}) {
        ListBox list;
        Frame(list, 0, 0, 200, 200);
        for (const char* r : {"A", "B", "C"}) list.AddRow(r);
        ApplyRecord(list, Record().Bool("AllowRowDragging", allowed).Bytes());
        std::vector<int64_t> asked;
        // Refusing keeps QDrag from starting its own event loop here.
        list.DragRow.Bind([&](ListBox&, DragItem& item, int64_t row) {
            asked.push_back(row);
            // The item is still empty when the question is asked.
            EXPECT_FALSE(item.FolderItem);
            return false;
        });
        list.Widget()->show();
        QListWidget* q = ListOf(list);
        QWidget* vp = q->viewport();
        QPoint from = q->visualItemRect(q->item(1)).center();
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        // The pointer moves 10, 20 and then 30 pixels from the press, which passes Qt's default
        // start distance of 10 for a drag. A move has no button of its own, so the held left
        // button is given in the last but one argument.
        for (int step = 1; step <= 3; ++step) {
            QPointF to = from + QPoint(step * 10, 0);
            QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from);
        // Exactly one question for the whole gesture, with the row that was pressed, and none when
        // dragging is not allowed.
        if (allowed) EXPECT_EQ(asked, (std::vector<int64_t>{1}));
        else EXPECT_TRUE(asked.empty());
    }
}

// ---------------------------------------------------------------- pop-up menu

TEST(PopupMenu, OneChangePerSelection) {
    PopupMenu menu;
    std::vector<int64_t> changes;
    // The handler reads the selection back from the menu, so these checks also prove that the new
    // row is in place before Change is raised.
    menu.Change.Bind([&](PopupMenu& m) { changes.push_back(m.SelectedRowIndex()); });

    // A plain QComboBox selects its first row by itself when rows are added to an empty one. The
    // control has to keep that from showing as a selection or as a Change.
    menu.AddRows({"Desktop Pictures", "Solid Colors", "Patterns"});
    EXPECT_EQ(menu.SelectedRowIndex(), -1) << "appending does not select";
    EXPECT_TRUE(changes.empty());
    menu.SetSelectedRowIndex(0);
    EXPECT_EQ(changes, (std::vector<int64_t>{0}));

    menu.SetSelectedRowIndex(2);
    menu.SetSelectedRowIndex(1);
    EXPECT_EQ(changes, (std::vector<int64_t>{0, 2, 1}));
    EXPECT_EQ(menu.SelectedRowValue(), "Solid Colors");

    menu.AddRow("Later");
    // Unlike the list box, which clears its selection for an index out of range, the menu keeps
    // the old row and raises nothing.
    menu.SetSelectedRowIndex(7); // no such row
    EXPECT_EQ(menu.SelectedRowIndex(), 1);
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_EQ(menu.RowCount(), 4);
    EXPECT_EQ(menu.RowTextAt(3), "Later");
    EXPECT_THROW(menu.RowTextAt(4), OutOfBoundsException);

    // A user's choice in the Qt widget is a change too.
    static_cast<QComboBox*>(menu.Widget())->setCurrentIndex(3);
    EXPECT_EQ(changes.back(), 3);
}

TEST(PopupMenu, RecordSelectionBeforeAndAfterRows) {
    PopupMenu early;
    int changes = 0;
    early.Change.Bind([&](PopupMenu&) { ++changes; });
    // The row does not exist yet, so the index is dropped without an error or a Change.
    ApplyRecord(early, Record().Int("SelectedRowIndex", 0).Bytes());
    EXPECT_EQ(early.SelectedRowIndex(), -1);
    EXPECT_EQ(early.SelectedRowValue(), "");

    PopupMenu filled;
    // The rows come before the index in this record, so row 1, counted from 0, already exists when
    // it is selected.
    ApplyRecord(filled, Record().Str("InitialValue", "Red\rGreen\rBlue").Int("SelectedRowIndex", 1).Bytes());
    EXPECT_EQ(filled.RowCount(), 3);
    EXPECT_EQ(filled.SelectedRowValue(), "Green");
    // The text reads back with its separators as given, not rebuilt from the rows.
    EXPECT_EQ(std::get<std::string>(filled.GetProperty("InitialValue")), "Red\rGreen\rBlue");
    // Counts the events of the first menu only, since the second has no handler bound.
    EXPECT_EQ(changes, 0);
}

// ---------------------------------------------------------------- timer

TEST(Timer, FireFollowsTheRunMode) {
    // Fire() raises Action once in every mode, even Off. Afterwards only Single changes: it falls
    // back to Off and stops, while Multiple keeps running.
    struct Case {
        int64_t mode;
        bool runningBefore;
        int64_t modeAfter;
        bool runningAfter;
    } cases[] = {{Timer::Off, false, Timer::Off, false},
                 {Timer::Single, true, Timer::Off, false},
                 {Timer::Multiple, true, Timer::Multiple, true}};
    for (const Case& c : cases) {
        Timer t;
        int actions = 0;
        t.Action.Bind([&](Timer& self) { ++actions; EXPECT_EQ(&self, &t); });
        // Long enough that the timer's own tick cannot add to the count during the test.
        t.SetPeriod(60000);
        t.SetRunMode(c.mode);
        EXPECT_EQ(t.IsRunning(), c.runningBefore) << c.mode;
        t.Fire();
        EXPECT_EQ(actions, 1) << c.mode;
        EXPECT_EQ(t.RunMode(), c.modeAfter) << c.mode;
        EXPECT_EQ(t.IsRunning(), c.runningAfter) << c.mode;
    }
}

TEST(Timer, EnabledAndModeStartAndStop) {
    Timer t;
    t.SetPeriod(60000);
    t.SetRunMode(Timer::Multiple);
    ASSERT_TRUE(t.IsRunning());
    t.SetEnabled(false);
    EXPECT_FALSE(t.IsRunning());
    // A mode set while the timer is disabled is remembered but starts nothing; enabling the timer
    // then starts it in that mode.
    t.SetRunMode(Timer::Single);
    EXPECT_FALSE(t.IsRunning()) << "a disabled timer stays stopped";
    t.SetEnabled(true);
    EXPECT_TRUE(t.IsRunning());
    t.SetRunMode(Timer::Off);
    EXPECT_FALSE(t.IsRunning());

    // A mode-1 timer handler may re-arm it.
    t.Action.Bind([](Timer& self) { self.SetRunMode(Timer::Single); });
    t.SetRunMode(Timer::Single);
    t.Fire();
    EXPECT_EQ(t.RunMode(), Timer::Single);
    EXPECT_TRUE(t.IsRunning());
}

TEST(Timer, QtTimerFiresOnceInSingleMode) {
    Timer t;
    int actions = 0;
    t.Action.Bind([&](Timer&) { ++actions; });
    // Applying the record is enough to start the timer; nothing else here does.
    ApplyRecord(t, Record().Int("Period", 1).Code("RunMode", Timer::Single).Bytes());
    // Waits in Qt's event loop, which the timer needs to tick, and stops as soon as the first
    // action has arrived, or after 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return actions > 0; }, 5000));
    // Leaves room for further ticks at a period of 1, so a timer that failed to stop itself would
    // push the count above 1.
    QTest::qWait(30);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(t.RunMode(), Timer::Off);
}

// ---------------------------------------------------------------- toolbar

namespace {
// Makes spaces and separators as well as buttons: the style alone decides, and the caption and
// icon are filled in either way. The 32 pixel icon is the size the toolbar test expects from
// iconSize().
Ref<ToolItem> Button(const std::string& name, const std::string& caption, const std::string& tip,
                     int64_t style = ToolItem::PushButton, bool enabled = true) {
    auto b = std::make_shared<ToolbarButton>();
    b->Name = name;
    b->Caption = caption;
    b->Tooltip = tip;
    b->Style = style;
    b->Enabled = enabled;
    b->Icon = Filled(32, 32, Qt::blue);
    return b;
}
} // namespace

TEST(Toolbar, ItemsBecomeActionsAndClicksRaiseAction) {
    Toolbar bar;
    bar.AddItem(Button("SetDesktop", "Set Desktop", "Use as desktop picture"));
    // The caption and icon are set on purpose, to show that a space or separator is built
    // correctly even when they are filled in.
    bar.AddItem(Button("Gap", "ignored", "", ToolItem::FlexibleSpace));
    bar.AddItem(Button("Line", "ignored", "", ToolItem::Separator));
    bar.AddItem(Button("Random", "Random", ""));
    bar.AddItem(Button("Off", "Off", "", ToolItem::PushButton, false));
    ASSERT_EQ(bar.Count(), 5);
    EXPECT_EQ(bar.Item(3)->Name, "Random");
    EXPECT_THROW(bar.Item(5), OutOfBoundsException);

    auto* q = static_cast<QToolBar*>(bar.Widget());
    EXPECT_EQ(q->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(q->iconSize(), QSize(32, 32));
    EXPECT_FALSE(q->isMovable());
    QList<QAction*> actions = q->actions();
    // Every item has one action in the same position, spaces and separators included, so an item's
    // index can be used for both.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), "Set Desktop");
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_EQ(actions[0]->toolTip(), "Use as desktop picture");
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_FALSE(actions[4]->isEnabled());
    // A flexible space is a widget that takes up the free width, so it is recognised by its size
    // policy and not by its action.
    QWidget* spacer = q->widgetForAction(actions[1]);
    ASSERT_TRUE(spacer);
    EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    std::vector<std::string> clicked;
    // Both ways of clicking end here: Click() by item name, and the Qt action a user triggers. The
    // handler gets the item itself, so it can tell the buttons apart by name.
    bar.Action.Bind([&](Toolbar& t, ToolItem& item) {
        EXPECT_EQ(&t, &bar);
        clicked.push_back(item.Name);
    });
    bar.Click("Random");
    actions[0]->trigger();
    bar.Click("Off"); // disabled: no click
    EXPECT_EQ(clicked, (std::vector<std::string>{"Random", "SetDesktop"}));
    // A disabled item is passed over quietly, but a name that is not in the bar throws.
    EXPECT_THROW(bar.Click("Missing"), OutOfBoundsException);
}

TEST(Toolbar, EmptyHoverTextShowsNoTooltip) {
    Window w;
    auto bar = std::make_shared<Toolbar>();
    bar->AddItem(Button("Tip", "Tip", "Shows a tip"));
    // QAction uses its text as the tooltip when none is set, so without special care hovering here
    // would show "NoTip".
    bar->AddItem(Button("NoTip", "NoTip", ""));
    bar->AttachTo(&w);
    QMainWindow* frame = FrameOf(w);
    frame->show();
    auto* q = static_cast<QToolBar*>(bar->Widget());
    EXPECT_EQ(q->parentWidget(), frame);
    EXPECT_EQ(frame->toolBarArea(q), Qt::TopToolBarArea);

    // Sends the button the event Qt sends when the pointer rests on it, and returns the text
    // shown, or an empty string when no tip appeared. The index counts the bar's actions.
    auto tipOf = [&](int i) {
        QToolTip::hideText();
        QWidget* button = q->widgetForAction(q->actions()[i]);
        QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The one without a tip first: a hidden tip stays visible a moment.
    EXPECT_EQ(tipOf(1), "");
    EXPECT_EQ(tipOf(0), "Shows a tip");
    QToolTip::hideText();

    bar->SetVisible(false);
    // isHidden() is true only for a widget that was itself hidden, so this does not depend on the
    // state of the window around it.
    EXPECT_TRUE(q->isHidden());
    frame->hide();
}

// ---------------------------------------------------------------- clipboard, screen

TEST(Clipboard, PictureRoundTrip) {
    QImage img(4, 3, QImage::Format_ARGB32);
    img.fill(QColor(10, 20, 30));
    // A half transparent pixel makes rounding visible. Through a premultiplied format, red 200 at
    // alpha 128 would be stored as 100 and come back as 199, and the comparison below would fail.
    img.setPixelColor(1, 2, QColor(200, 100, 50, 128));
    auto p = std::make_shared<Picture>(4, 3);
    p->SetImage(img);
    Clipboard::SetPicture(p);
    Ref<Picture> back = Clipboard::GetPicture();
    ASSERT_TRUE(back);
    // QImage compares formats as well as pixels, so the picture is converted to the format of the
    // original first.
    EXPECT_EQ(back->Image().convertToFormat(QImage::Format_ARGB32), img);

    // Setting null empties the clipboard of its picture, and reading then gives null rather than
    // an empty Picture.
    Clipboard::SetPicture(nullptr);
    EXPECT_FALSE(Clipboard::GetPicture());
}

TEST(Screen, MainScreenFirstInPoints) {
    ASSERT_GE(Screen::Count(), 1);
    // Qt reports this geometry in device-independent units, which is what makes the expected sizes
    // points and not pixels on a scaled screen.
    QRect g = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(Screen::Width(), g.width());
    EXPECT_EQ(Screen::Height(0), g.height());
    // Count() is one past the last valid index, the smallest one that has to throw.
    EXPECT_THROW(Screen::Width(Screen::Count()), OutOfBoundsException);
}

int main(int argc, char** argv) {
    // Has to be set before the QApplication is constructed, because Qt chooses its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A throwaway home folder, so whatever looks up the home or configuration folder finds this
    // one and not the user's. It is declared before app and therefore removed only after the
    // application object is gone.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
