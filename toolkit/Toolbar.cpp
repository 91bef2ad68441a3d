/*
 * Shows a list of tool items as a QToolBar and reports their clicks through one Action event. The
 * item list is the model: AddItem appends to it and then makes the matching Qt action, separator
 * or spacer. AttachTo hands the bar to the window's frame, after which either the frame or this
 * object may delete it, so the bar is held by a QPointer and tested before use.
 */
#include "Toolbar.h"

#include "QtAccess.h"
#include "ControlSupport.h"

#include <QAction>
#include <QEvent>
#include <QPointer>
#include <QToolBar>
#include <QWidget>

namespace tk {

using namespace support;

namespace {
// Hides the tooltip a tool button would otherwise make from its caption.
class NoTipFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the event, so a button marked tkNoTip shows no tip; other events
    // pass through.
    bool eventFilter(QObject* watched, QEvent* e) override {
        return e->type() == QEvent::ToolTip && watched->property("tkNoTip").toBool();
    }
};
} // namespace

struct Toolbar::ToolbarPrivate {
    QPointer<QToolBar> bar;
    QObject* noTip = nullptr; // owned by the bar
    std::vector<Ref<ToolItem>> items;
    bool attached = false;
};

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

void Toolbar::AttachTo(Window* w) {
    Control::AttachTo(w);
    if (!w || !p_->bar) return;
    QMainWindow* frame = FrameOf(*w);
    if (!frame) return;
    frame->addToolBar(Qt::TopToolBarArea, p_->bar);
    p_->attached = true;
    // A hide requested before attaching was only recorded, since SetVisible leaves an unattached
    // bar alone. It takes effect here.
    if (!Visible()) p_->bar->hide();
}

void Toolbar::SetVisible(bool v) {
    Control::SetVisible(v);
    // A toolbar outside a window would show as a window of its own.
    if (p_->attached && p_->bar) p_->bar->setVisible(v);
}

void Toolbar::AddItem(Ref<ToolItem> item) {
    NotNil(item, "toolbar item");
    QToolBar* bar = p_->bar;
    // The item joins the list even when the bar is already gone, so Count and Item still include
    // it.
    p_->items.push_back(item);
    if (!bar) return;
    switch (item->Style) {
    case ToolItem::FlexibleSpace: {
        auto* spacer = new QWidget(bar);
        // The expanding policy makes the spacer take the free width, which pushes later items to
        // the right.
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        bar->addWidget(spacer);
        break;
    }
    case ToolItem::Separator: bar->addSeparator(); break;
    default: {
        QAction* a = bar->addAction(Q(item->Caption));
        if (item->Icon) a->setIcon(QIcon(QPixmap::fromImage(ToQImage(*item->Icon))));
        a->setEnabled(item->Enabled);
        const std::string tip = item->HoverText();
        a->setToolTip(Q(tip));
        if (QWidget* button = bar->widgetForAction(a)) {
            // Qt falls back to the caption when an action has no tooltip, so an empty hover text
            // marks the button for the filter.
            button->setProperty("tkNoTip", tip.empty());
            button->installEventFilter(p_->noTip);
        }
        // The raw pointer stays valid because the list holds a reference to the item.
        ToolItem* raw = item.get();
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

void Toolbar::Click(std::string_view itemName) {
    for (const Ref<ToolItem>& item : p_->items) {
        if (item->Name != itemName) continue;
        // The first item of that name decides: if it is disabled or no push button, the call ends
        // quietly. An unknown name throws.
        if (item->Style == ToolItem::PushButton && item->Enabled) Action.Raise(*this, *item);
        return;
    }
    throw OutOfBoundsException("the toolbar has no item " + std::string(itemName));
}

QWidget* Toolbar::Widget() const { return p_->bar; }

} // namespace tk
