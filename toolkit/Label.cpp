/*
 * Puts a QLabel behind the toolkit's label properties. The constructor installs the widget, and
 * the accessors here then reach it through LabelOf. Colour and alignment are kept in fields as
 * well as pushed to the widget; text, wrapping and selectability exist only in the QLabel and are
 * read back from it.
 */
#include "Label.h"

#include "QtAccess.h"

#include "ControlSupport.h"

#include <QLabel>

namespace tk {

using namespace support;

namespace {
QLabel* LabelOf(const Label* l) { return static_cast<QLabel*>(l->Widget()); }
}

Label::Label() {
    auto* w = new QLabel;
    w->setTextFormat(Qt::PlainText);
    w->setTextInteractionFlags(Qt::NoTextInteraction);
    // Must precede the two setters below, which find the label through Widget().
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

void Label::SetTextColor(Color c) {
    textColor_ = c;
    // Changes one role in a copy of the palette, so the label's other colours stay as they were.
    QPalette pal = LabelOf(this)->palette();
    pal.setColor(QPalette::WindowText, ToQColor(c));
    LabelOf(this)->setPalette(pal);
}

void Label::SetTextAlignment(int64_t a) {
    alignment_ = a;
    // Codes 0 and 1, and any other than 2 and 3, fall to the left; alignment_ still reports the
    // code as given.
    Qt::Alignment h = a == 2 ? Qt::AlignHCenter : a == 3 ? Qt::AlignRight : Qt::AlignLeft;
    LabelOf(this)->setAlignment(h | Qt::AlignVCenter);
}

bool Label::Multiline() const { return LabelOf(this)->wordWrap(); }
void Label::SetMultiline(bool m) { LabelOf(this)->setWordWrap(m); }

// The mouse flag alone decides, since SetSelectable sets or clears both flags together.
bool Label::Selectable() const { return LabelOf(this)->textInteractionFlags() & Qt::TextSelectableByMouse; }
void Label::SetSelectable(bool s) {
    LabelOf(this)->setTextInteractionFlags(s ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                             : Qt::NoTextInteraction);
}

} // namespace tk
