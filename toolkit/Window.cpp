/*
 * Connects the toolkit's windows, controls and menus to Qt widgets. A Window owns a QMainWindow
 * frame whose central widget paints the background and passes mouse presses and file drops back to
 * the Window, while the frame's close event runs the closing events. Construct lays the window
 * out, creates its controls, builds its menus and opens it, at once or when the toolkit's
 * initialisation has ended. Menu commands go to the window's handlers, then its controls, then the
 * application. The map of implicit instances holds windows by class name, and OpenWindows searches
 * it.
 */
#include "Window.h"

#include "Application.h"
#include "ControlSupport.h"
#include "Picture.h"
#include "QtAccess.h"
#include "../native/Bridge.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <map>

namespace tk {

// Color's alpha counts transparency and QColor's counts opacity, so the value is inverted: 0
// becomes 255, opaque, and 255 becomes 0, invisible.
QColor ToQColor(Color c) { return QColor(c.red, c.green, c.blue, 255 - c.alpha); }

// ---------------------------------------------------------------- Qt widgets

class ContentWidget : public QWidget {
public:
    explicit ContentWidget(Window* owner) : owner_(owner) { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        WindowPrivate& d = owner_->Private();
        // Nothing is filled for alpha 255, which is fully transparent, or when the frame, the
        // parent of this widget, has a translucent background.
        if (d.hasBackgroundColor && d.backgroundColor.alpha != 255 && !parentWidget()->testAttribute(Qt::WA_TranslucentBackground))
            p.fillRect(rect(), ToQColor(d.backgroundColor));
        // Drawn after the fill so that it lies on top, from the top left corner and without
        // stretching to the window.
        if (d.backdrop) p.drawImage(QPointF(0, 0), ToQImage(*d.backdrop));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
        QPoint pos = e->position().toPoint();
        bool handled = false;
        // The handler runs before any window move starts. Its answer comes out through the
        // captured variable, which stays false unless the handler returns true.
        RunAtEventBoundary([&] { handled = owner_->Event_MouseDown(pos.x(), pos.y()); });
        // windowHandle is null until the native window exists. From here the window system carries
        // out the drag.
        if (owner_->MovableByBackground && window()->windowHandle()) window()->windowHandle()->startSystemMove();
        // An ignored press travels on to the parent widget, so it is accepted when the handler
        // took it or the background moves the window.
        e->setAccepted(handled || owner_->MovableByBackground);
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
        if (!Accepts(e->mimeData())) return e->ignore();
        Ref<DragItem> item = support::DragItemOf(support::LocalFiles(e->mimeData()));
        e->acceptProposedAction();
        // The handler receives 1 for a move and 0 for any other proposed action.
        owner_->RaiseDropObject(*item, e->proposedAction() == Qt::MoveAction ? 1 : 0);
    }

private:
    bool Accepts(const QMimeData* mime) const {
        // Two conditions hold for a drop: AcceptFileDrop was called at least once, and the data
        // contains at least one local file. Dragged text alone is therefore refused.
        return owner_->AcceptsFileDrops() && !support::LocalFiles(mime).empty();
    }
    Window* owner_;
};

class FrameWindow : public QMainWindow {
public:
    explicit FrameWindow(Window* owner) : owner_(owner) {}
    Window* owner_;

protected:
    void closeEvent(QCloseEvent* e) override {
        // Closing asks Event_CancelClose first, and an answer of true keeps the window open with
        // nothing changed. Once closed is set, a further close event is accepted without raising
        // either event again.
        WindowPrivate& d = owner_->Private();
        bool keepOpen = false;
        if (!d.closed) RunAtEventBoundary([&] { keepOpen = owner_->Event_CancelClose(false); });
        if (keepOpen) return e->ignore();
        if (!d.closed) {
            // Set before Event_Close runs, so a handler that calls Close does not raise the event
            // a second time, and OpenWindows already leaves this window out.
            d.closed = true;
            RunAtEventBoundary([&] { owner_->Event_Close(); });
        }
        e->accept();
        // Quitting with the last window: whether or not the event loop runs yet.
        if (auto app = Application::Current(); app && app->AllowAutoQuit && OpenWindows().empty()) Runtime::Quit(0);
    }
};

QWidget* ContentOf(Window& w) { return w.Private().content; }
QMainWindow* FrameOf(Window& w) { return w.Private().frame; }
Window* WindowOfFrame(QWidget* frame) {
    // The cast gives null for a null pointer and for widgets that are not frames of this toolkit,
    // so callers can pass any top-level widget.
    auto* f = dynamic_cast<FrameWindow*>(frame);
    return f ? f->owner_ : nullptr;
}

// ---------------------------------------------------------------- Control

const PropertyTable& Control::Properties() const {
    // Built at the first call and kept. The pointer to the base class's table is how a class adds
    // its properties to the inherited ones; the other tables here follow the same pattern.
    static const PropertyTable t(&Object::Properties(), {
        prop::Make("Name", ValueType::String, &Control::SetName, &Control::Name),
        prop::Make("Index", ValueType::Integer, &Control::SetIndex, &Control::Index),
        prop::Make("Enabled", ValueType::Boolean, &Control::SetEnabled, &Control::Enabled),
        prop::Make("Visible", ValueType::Boolean, &Control::SetVisible, &Control::Visible),
    });
    return t;
}

void Control::AddMenuHandler(std::string itemName, std::function<bool()> handler) {
    // Several handlers may share a name. They are kept in the order they were added, which is the
    // order in which they are tried.
    menuHandlers_.emplace_back(std::move(itemName), std::move(handler));
}
bool Control::HasMenuHandler(std::string_view itemName) const {
    for (auto& [n, h] : menuHandlers_)
        if (n == itemName) return true;
    return false;
}
bool Control::HandleMenuCommand(std::string_view itemName) {
    // A handler that returns false passes the command on to the next one of the same name; the
    // first to return true ends the search.
    for (auto& [n, h] : menuHandlers_)
        if (n == itemName && h()) return true;
    return false;
}

// ---------------------------------------------------------------- RectControl

const PropertyTable& RectControl::Properties() const {
    // Properties made with Stored have no accessor in this class, so setting LockRight, for
    // example, calls no method here and does not move the widget.
    static const PropertyTable t(&Control::Properties(), {
        prop::Make("Left", ValueType::Integer, &RectControl::SetLeft, &RectControl::Left),
        prop::Make("Top", ValueType::Integer, &RectControl::SetTop, &RectControl::Top),
        prop::Make("Width", ValueType::Integer, &RectControl::SetWidth, &RectControl::Width),
        prop::Make("Height", ValueType::Integer, &RectControl::SetHeight, &RectControl::Height),
        prop::Make("InitialParent", ValueType::String, &RectControl::SetInitialParent, &RectControl::InitialParent),
        prop::Make("Tooltip", ValueType::String, &RectControl::SetTooltip, &RectControl::Tooltip),
        prop::Stored("TabIndex", ValueType::Integer),
        prop::Stored("TabPanelIndex", ValueType::Integer),
        prop::Stored("TabStop", ValueType::Boolean),
        prop::Stored("LockLeft", ValueType::Boolean),
        prop::Stored("LockTop", ValueType::Boolean),
        prop::Stored("LockRight", ValueType::Boolean),
        prop::Stored("LockBottom", ValueType::Boolean),
        prop::Stored("AllowAutoDeactivate", ValueType::Boolean),
        prop::Stored("Transparent", ValueType::Boolean),
    });
    return t;
}

// Deleting a child widget takes it out of its parent; one its parent already
// deleted is null here.
RectControl::~RectControl() { delete widget_; }

void RectControl::SetWidget(QWidget* w) {
    widget_ = w;
    // A parent widget deletes its children, so the pointer is cleared when that happens; otherwise
    // the destructor would delete the widget twice. The comparison keeps the end of an earlier
    // widget from clearing the pointer to its replacement.
    QObject::connect(w, &QObject::destroyed, [this, w] {
        if (widget_ == w) widget_ = nullptr;
    });
    // Left, Top, Width and Height may have been set while there was no widget; this gives them to
    // the new one.
    UpdateGeometry();
}

void RectControl::SetVisible(bool v) {
    Control::SetVisible(v);
    if (widget_) widget_->setVisible(v);
}

void RectControl::SetEnabled(bool e) {
    Control::SetEnabled(e);
    if (widget_) widget_->setEnabled(e);
}

void RectControl::SetTooltip(const std::string& t) {
    tooltip_ = t;
    if (widget_) widget_->setToolTip(QString::fromStdString(t));
}

void RectControl::SetInitialParent(const std::string& name) {
    initialParent_ = name;
    // In a window already, the control is attached again to move its widget under the new parent.
    // Before that the name is just stored, and AttachTo reads it later.
    if (ParentWindow()) AttachTo(ParentWindow());
}

void RectControl::AttachTo(Window* w) {
    Control::AttachTo(w);
    if (!widget_ || !w) return;
    QWidget* parent = ContentOf(*w);
    if (!initialParent_.empty()) {
        // ControlNamed throws for an unknown name, so the parent control has to be added to the
        // window before its children. A parent that is no RectControl or has no widget leaves the
        // content area as the parent.
        auto p = std::dynamic_pointer_cast<RectControl>(w->ControlNamed(initialParent_));
        if (p && p->Widget()) parent = p->Widget();
    }
    if (widget_->parentWidget() != parent) {
        // Qt hides a widget when its parent changes, so the visibility is applied again
        // afterwards. An unchanged parent skips both steps.
        widget_->setParent(parent);
        widget_->setVisible(Visible());
    }
    UpdateGeometry();
}

void RectControl::UpdateGeometry() {
    if (!widget_) return;
    int64_t x = left_, y = top_;
    if (!initialParent_.empty() && ParentWindow()) {
        // Left and Top count from the window even inside another control.
        for (auto& [name, c] : ParentWindow()->Private().controls)
            if (name == initialParent_)
                if (auto p = std::dynamic_pointer_cast<RectControl>(c)) {
                    // A control at Left 120 inside one at Left 100 gets x = 20. One subtraction is
                    // enough at any depth, because the parent's own Left counts from the window
                    // too.
                    x -= p->Left();
                    y -= p->Top();
                    break;
                }
    }
    widget_->setGeometry(int(x), int(y), int(width_), int(height_));
}

void RectControl::SetFocus() {
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}
bool RectControl::HasFocus() const { return widget_ && widget_->hasFocus(); }
void RectControl::Refresh() {
    if (widget_) widget_->update();
}

// ---------------------------------------------------------------- Window

static std::map<std::string, Ref<Window>>& ImplicitInstances() {
    static auto& m = *new std::map<std::string, Ref<Window>>; // never destroyed: Qt is gone by then
    return m;
}
static std::vector<Window*>& PendingOpen() {
    static std::vector<Window*> v;
    return v;
}
// Windows made during the toolkit's initialisation open once it has ended.
void OpenPendingWindows() {
    // The list is copied and emptied first, so an opening handler that adds to it does not disturb
    // this loop.
    auto pending = PendingOpen();
    PendingOpen().clear();
    for (Window* w : pending) w->Open();
}

Window::Window() : d_(std::make_unique<WindowPrivate>()) {
    // Qt allows no widget before the application object exists, so this comes before the frame is
    // made.
    EnsureApplicationObject();
    d_->owner = this;
    d_->frame = new FrameWindow(this);
    // Closing just hides the frame. It lives until the Window's destructor deletes it, so a closed
    // window can still be asked for its title or position.
    d_->frame->setAttribute(Qt::WA_DeleteOnClose, false);
    d_->content = new ContentWidget(this);
    d_->frame->setCentralWidget(d_->content);
    d_->content->setFixedSize(int(d_->width), int(d_->height));
}

Window::~Window() {
    native::ForgetWindow(*this);
    // The controls go first, so those with no other owner delete their widgets themselves. Widgets
    // of controls still referenced elsewhere are deleted with the frame, and their pointers are
    // cleared by the destroyed signal.
    d_->controls.clear();
    delete d_->frame;
}

const PropertyTable& Window::Properties() const {
    static const PropertyTable t(&Object::Properties(), {
        prop::Make("Width", ValueType::Integer, &Window::SetWidth, &Window::Width),
        prop::Make("Height", ValueType::Integer, &Window::SetHeight, &Window::Height),
        prop::Stored("MinimumWidth", ValueType::Integer),
        prop::Stored("MinimumHeight", ValueType::Integer),
        prop::Stored("MaximumWidth", ValueType::Integer),
        prop::Stored("MaximumHeight", ValueType::Integer),
        prop::Stored("Type", ValueType::IntegerCode),
        prop::Make("Title", ValueType::String, &Window::SetTitle, &Window::Title),
        prop::Make("HasCloseButton", ValueType::Boolean, &Window::SetHasCloseButton, &Window::HasCloseButton),
        prop::Make("HasMaximizeButton", ValueType::Boolean, &Window::SetHasMaximizeButton, &Window::HasMaximizeButton),
        prop::Make("HasMinimizeButton", ValueType::Boolean, &Window::SetHasMinimizeButton, &Window::HasMinimizeButton),
        prop::Stored("HasFullScreenButton", ValueType::Boolean),
        prop::Make("Resizeable", ValueType::Boolean, &Window::SetResizeable, &Window::Resizeable),
        prop::Stored("Composite", ValueType::Boolean),
        prop::Stored("MacProcID", ValueType::Integer),
        prop::Stored("FullScreen", ValueType::Boolean),
        prop::Stored("DefaultLocation", ValueType::IntegerCode),
        prop::Make("Visible", ValueType::Boolean, &Window::SetVisible, &Window::Visible),
        prop::Make("HasBackgroundColor", ValueType::Boolean, &Window::SetHasBackgroundColor, &Window::HasBackgroundColor),
        prop::Make("BackgroundColor", ValueType::Color, &Window::SetBackgroundColor, &Window::BackgroundColor),
        prop::Make("MenuBarVisible", ValueType::Boolean, &Window::SetMenuBarVisible, &Window::MenuBarVisible),
        prop::Stored("LiveResize", ValueType::Boolean),
    });
    return t;
}

namespace {
void BuildMenus(Window& w, QMenuBar* bar, const Ref<MenuBar>& model);
}

// Needs a Window already held by a shared pointer, as shared_from_this throws otherwise. The
// controls and menu handlers must exist before the menus are built, because BuildMenus enables an
// item according to whether a handler for it is found.
void Window::Construct() {
    Layout();
    CreateControls();
    AddMenuHandlers();
    d_->constructed = true;
    // The map has one entry for a class name, so a later window of the same class takes the place
    // of the earlier one. The entry also keeps the window alive.
    ImplicitInstances()[ClassName()] = std::static_pointer_cast<Window>(shared_from_this());
    // The window's own menu bar takes precedence; the application's is used when there is none.
    // With neither, the bar stays empty.
    Ref<class MenuBar> bar = d_->menuBar;
    if (!bar)
        if (auto app = Application::Current()) bar = app->GetMenuBar();
    BuildMenus(*this, d_->frame->menuBar(), bar);
    // Before initialisation ends the window is just queued, and OpenPendingWindows opens it.
    if (Runtime::IsInitialised()) Open();
    else PendingOpen().push_back(this);
}

Ref<Window> Window::ImplicitInstance(const std::string& className) {
    auto it = ImplicitInstances().find(className);
    return it == ImplicitInstances().end() ? nullptr : it->second;
}

void Window::Open() {
    // Set before any handler runs, so a handler that calls Open again returns here and the opening
    // events are raised once.
    if (d_->opened) return;
    d_->opened = true;
    // The controls open in creation order, then the window itself.
    auto controls = d_->controls;
    // The loop walks a copy, so a handler may add controls without invalidating it. Controls added
    // that way are not opened by this loop.
    for (auto& [name, c] : controls) c->RaiseOpen();
    RunAtEventBoundary([&] { Event_Open(); });
    // The property holds the visibility asked for through SetVisible, and reads as false if it was
    // never set. It is read after Event_Open so that a handler can still change it.
    if (d_->frame->property("tkVisible").toBool()) {
        d_->frame->adjustSize();
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            QRect g = s->availableGeometry();
            QSize size = d_->frame->sizeHint();
            // Centred across and a third of the way down the free space. A 600 by 440 frame in a
            // 1920 by 1040 area starting at 0, 0 goes to 660, 200.
            d_->frame->move(g.x() + (g.width() - size.width()) / 2, g.y() + (g.height() - size.height()) / 3);
        }
        d_->frame->show();
    }
}

void Window::AddControl(const std::string& name, Ref<Control> control) {
    NotNil(control, "control");
    // Names may repeat, with Index telling such controls apart. The control is listed before it is
    // attached.
    d_->controls.emplace_back(name, control);
    control->AttachTo(this);
}

Ref<Control> Window::ControlNamed(std::string_view name) const {
    // Returns the first control of that name in creation order; a missing name throws instead of
    // giving null.
    for (auto& [n, c] : d_->controls)
        if (n == name) return c;
    throw OutOfBoundsException("no control named " + std::string(name));
}

Ref<Control> Window::ControlNamed(std::string_view name, int64_t index) const {
    for (auto& [n, c] : d_->controls)
        if (n == name && c->Index() == index) return c;
    throw OutOfBoundsException("no control named " + std::string(name) + "(" + std::to_string(index) + ")");
}

int64_t Window::ControlCount() const { return int64_t(d_->controls.size()); }
Ref<Control> Window::ControlAt(int64_t i) const {
    if (i < 0 || i >= ControlCount()) throw OutOfBoundsException("control index out of range");
    return d_->controls[size_t(i)].second;
}

void Window::AddMenuHandler(std::string itemName, std::function<bool()> handler) {
    d_->menuHandlers.emplace_back(std::move(itemName), std::move(handler));
}
bool Window::HasMenuHandler(std::string_view itemName) const {
    for (auto& [n, h] : d_->menuHandlers)
        if (n == itemName) return true;
    // Looks through the same handlers that HandleMenuCommand would try, without running them, so
    // the menus can enable an item in advance.
    for (auto& [n, c] : d_->controls)
        if (c->HasMenuHandler(itemName)) return true;
    return false;
}
bool Window::HandleMenuCommand(std::string_view itemName) {
    for (auto& [n, h] : d_->menuHandlers)
        if (n == itemName && h()) return true;
    // The window's own handlers have declined by now. The copy keeps the controls alive and the
    // loop valid if a handler changes the list.
    auto controls = d_->controls;
    for (auto& [n, c] : controls)
        if (c->HandleMenuCommand(itemName)) return true;
    return false;
}

void Window::AcceptFileDrop(const std::string& typeName) {
    d_->dropTypes.push_back(typeName);
    // Qt sends no drag events to a widget until it accepts drops, so the first registered type
    // switches them on.
    d_->content->setAcceptDrops(true);
}
bool Window::AcceptsFileDrops() const { return !d_->dropTypes.empty(); }
void Window::RaiseDropObject(DragItem& item, int64_t action) {
    RunAtEventBoundary([&] { Event_DropObject(item, action); });
}

void Window::SetBackdrop(Ref<Picture> p) {
    d_->backdrop = std::move(p);
    d_->content->update();
}
Ref<Picture> Window::Backdrop() const { return d_->backdrop; }

// The position is read live from the frame including its title bar, whereas Width and Height
// return the stored size of the content area.
int64_t Window::Left() const { return d_->frame->frameGeometry().x(); }
int64_t Window::Top() const { return d_->frame->frameGeometry().y(); }
int64_t Window::Width() const { return d_->width; }
int64_t Window::Height() const { return d_->height; }
void Window::SetWidth(int64_t v) {
    d_->width = v;
    // Fixing the content's size is how the window gets its size; the frame is larger by its title
    // bar, menus and toolbars.
    d_->content->setFixedSize(int(d_->width), int(d_->height));
}
void Window::SetHeight(int64_t v) {
    d_->height = v;
    d_->content->setFixedSize(int(d_->width), int(d_->height));
}
std::string Window::Title() const { return d_->frame->windowTitle().toStdString(); }
void Window::SetTitle(const std::string& t) { d_->frame->setWindowTitle(QString::fromStdString(t)); }
bool Window::Visible() const { return d_->frame->property("tkVisible").toBool(); }
void Window::SetVisible(bool v) {
    d_->frame->setProperty("tkVisible", v);
    // Before Open the wish is just recorded, and Open shows the window if it still stands.
    // Afterwards the change takes effect at once.
    if (d_->opened) d_->frame->setVisible(v);
}
bool Window::Resizeable() const { return d_->frame->property("tkResizeable").toBool(); }
void Window::SetResizeable(bool r) {
    d_->frame->setProperty("tkResizeable", r);
    // The content area has a fixed size; a window that cannot be resized keeps it.
    d_->frame->layout()->setSizeConstraint(r ? QLayout::SetDefaultConstraint : QLayout::SetFixedSize);
}
namespace {
// Asks for one title-bar button more or less. The first request turns the
// frame's default set (all buttons) into an explicit one.
void SetFrameButton(QMainWindow* frame, Qt::WindowType hint, bool on) {
    // With the default flags, switching off the maximize button first writes out the whole
    // standard set and then clears that one flag, so the other buttons stay.
    Qt::WindowFlags flags = frame->windowFlags();
    if (!flags.testFlag(Qt::CustomizeWindowHint))
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinMaxButtonsHint;
    flags.setFlag(hint, on);
    // Leaving early when nothing changes avoids hiding and showing the window again.
    if (flags == frame->windowFlags()) return;
    const bool shown = frame->isVisible(); // new flags hide a shown window
    frame->setWindowFlags(flags);
    if (shown) frame->show();
}
} // namespace

bool Window::HasCloseButton() const { return d_->frame->windowFlags().testFlag(Qt::WindowCloseButtonHint); }
void Window::SetHasCloseButton(bool b) { SetFrameButton(d_->frame, Qt::WindowCloseButtonHint, b); }
bool Window::HasMinimizeButton() const { return d_->frame->windowFlags().testFlag(Qt::WindowMinimizeButtonHint); }
void Window::SetHasMinimizeButton(bool b) { SetFrameButton(d_->frame, Qt::WindowMinimizeButtonHint, b); }
bool Window::HasMaximizeButton() const { return d_->frame->windowFlags().testFlag(Qt::WindowMaximizeButtonHint); }
void Window::SetHasMaximizeButton(bool b) { SetFrameButton(d_->frame, Qt::WindowMaximizeButtonHint, b); }

bool Window::HasBackgroundColor() const { return d_->hasBackgroundColor; }
void Window::SetHasBackgroundColor(bool b) { d_->hasBackgroundColor = b; d_->content->update(); }
Color Window::BackgroundColor() const { return d_->backgroundColor; }
void Window::SetBackgroundColor(Color c) { d_->backgroundColor = c; d_->content->update(); }
// isVisibleTo tells whether the bar would show once the frame does, so the answer is right even
// before the window is opened.
bool Window::MenuBarVisible() const { return d_->frame->menuBar()->isVisibleTo(d_->frame); }
void Window::SetMenuBarVisible(bool b) { d_->frame->menuBar()->setVisible(b); }

void Window::Minimize() { d_->frame->showMinimized(); }
bool Window::IsMinimized() const { return d_->frame->isMinimized() || (d_->frame->windowState() & Qt::WindowMinimized); }
void Window::Restore() { d_->frame->showNormal(); }
// Goes through the frame's close event, so Event_CancelClose can still keep the window open.
void Window::Close() { d_->frame->close(); }
bool Window::IsOpen() const { return d_->opened && !d_->closed; }
bool Window::IsClosed() const { return d_->closed; }

// Construct reads this field when it builds the menus, so the bar has to be set by then to be used
// there.
void Window::SetMenuBar(Ref<class MenuBar> bar) { d_->menuBar = std::move(bar); }
Ref<class MenuBar> Window::MenuBar() const { return d_->menuBar; }

intptr_t Window::Handle() { return reinterpret_cast<intptr_t>(native::NSWindowFor(*this)); }

std::vector<Ref<Window>> OpenWindows() {
    std::vector<Ref<Window>> out;
    QWidget* active = QApplication::activeWindow();
    for (auto& [name, w] : ImplicitInstances())
        if (w->IsOpen()) {
            // The active window is put first; the others follow in the map's order, by class name.
            // With A, B and C open and B active, the result is B, A, C.
            if (w->Private().frame == active) out.insert(out.begin(), w);
            else out.push_back(w);
        }
    return out;
}

// ---------------------------------------------------------------- menus

namespace {
QAction* MakeAction(Window& w, QWidget* parent, const Ref<MenuItem>& item);

void UpdateEnabled(Window& w, QMenu* menu) {
    auto app = Application::Current();
    for (QAction* a : menu->actions()) {
        // Separators and items that open a submenu carry no command of their own, so their state
        // is left alone.
        if (a->isSeparator() || a->menu()) continue;
        std::string name = a->property("tkName").toString().toStdString();
        bool autoEnabled = a->property("tkAutoEnabled").toBool();
        bool quit = a->property("tkQuit").toBool();
        bool served = w.HasMenuHandler(name) || (app && app->HasMenuHandler(name));
        // An item without AutoEnabled is always enabled. With it, the item needs a handler in the
        // window, one of its controls or the application, unless it is the quit item.
        a->setEnabled(!autoEnabled || served || quit);
    }
}

void BuildMenus(Window& w, QMenuBar* bar, const Ref<MenuBar>& model) {
    // Clearing first lets the menus be built again without doubling them; a null model then leaves
    // the bar empty.
    bar->clear();
    if (!model) return;
    for (int64_t i = 0; i < model->Count(); ++i) {
        Ref<MenuItem> top = model->Item(i);
        QMenu* menu = bar->addMenu(QString::fromStdString(top->Text));
        menu->menuAction()->setVisible(top->Visible);
        for (int64_t j = 0; j < top->Count(); ++j) menu->addAction(MakeAction(w, menu, top->Item(j)));
        // Runs each time the menu is about to show. Event_EnableMenuItems comes first, and then
        // the states are worked out from the handlers that exist at that moment.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [&w, menu] {
            RunAtEventBoundary([&] { w.Event_EnableMenuItems(); });
            UpdateEnabled(w, menu);
        });
        // Disabled actions ignore their shortcuts, so the states must be right even before the
        // menu has been opened once.
        UpdateEnabled(w, menu);
    }
}

QAction* MakeAction(Window& w, QWidget* parent, const Ref<MenuItem>& item) {
    auto* a = new QAction(parent);
    // A separator returns before the name and the trigger are set, since it has no command to run.
    if (item->IsSeparator()) {
        a->setSeparator(true);
        return a;
    }
    a->setText(QString::fromStdString(item->Text));
    a->setVisible(item->Visible);
    // Without this Qt may, on macOS, move items into the application menu because of their text.
    a->setMenuRole(QAction::NoRole);
    // These properties are what UpdateEnabled reads back, so the action need not refer to the
    // MenuItem after this.
    a->setProperty("tkName", QString::fromStdString(item->Name));
    a->setProperty("tkAutoEnabled", item->AutoEnabled);
    a->setProperty("tkQuit", bool(std::dynamic_pointer_cast<QuitMenuItem>(item)));
    if (!item->Shortcut.empty()) {
        a->setShortcut(QKeySequence(QString::fromStdString(PortableShortcut(item->Shortcut))));
        a->setShortcutContext(Qt::WindowShortcut);
    }
    std::string name = item->Name;
    // The name is captured by value and the window by reference. That holds because the actions
    // belong to the menu bar of the frame, which the Window deletes.
    QObject::connect(a, &QAction::triggered, a, [&w, name] {
        RunAtEventBoundary([&] {
            // The application is asked only if no handler of the window or its controls returned
            // true.
            if (!w.HandleMenuCommand(name))
                if (auto app = Application::Current()) app->HandleMenuCommand(name);
        });
    });
    if (item->Count() > 0) {
        // setMenu does not take ownership, so the submenu is given the enclosing menu as its
        // parent and is deleted with it. The recursion handles any depth of nesting.
        auto* sub = new QMenu(parent);
        for (int64_t j = 0; j < item->Count(); ++j) sub->addAction(MakeAction(w, sub, item->Item(j)));
        a->setMenu(sub);
    }
    return a;
}
} // namespace

} // namespace tk
