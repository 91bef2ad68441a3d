/*
 * Wraps a QLineEdit as a one-line text control. Text, hint, read-only state, password mode and
 * length limit live in the QLineEdit and are read back from it, while colours, border, bezel style
 * and alignment code are kept in fields. A change of colour, border or bezel goes through
 * ApplyLook, which writes the whole style sheet again. The font comes from the base class.
 */
#include "TextField.h"

#include "ControlSupport.h"
#include "QtAccess.h"
#include "../native/Bridge.h"

#include <QLineEdit>

namespace tk {

using namespace support;

namespace {
// The cast relies on the constructor having passed a QLineEdit to SetWidget. The callers use the
// result without a null check, so they need the widget to exist still.
QLineEdit* EditOf(const TextField* f) { return static_cast<QLineEdit*>(f->Widget()); }
}

// SetWidget has to come first: ApplyFont does nothing without a widget, and ApplyLook writes
// straight to it.
TextField::TextField() {
    auto* w = new QLineEdit;
    SetWidget(w);
    ApplyFont();
    ApplyLook();
}

// This body runs before the base destructor deletes the widget.
TextField::~TextField() { native::ForgetTextField(*this); }

const PropertyTable& TextField::Properties() const {
    using T = ValueType;
    // Entries built with Make go through a setter and getter of this class; the Stored ones name
    // no accessor.
    static const PropertyTable t(&TextControl::Properties(),
                                 {
                                     prop::Make("Text", T::String, &TextField::SetText, &TextField::Text),
                                     prop::Make("Hint", T::String, &TextField::SetHint, &TextField::Hint),
                                     prop::Make("ReadOnly", T::Boolean, &TextField::SetReadOnly, &TextField::ReadOnly),
                                     prop::Make("Password", T::Boolean, &TextField::SetPassword, &TextField::Password),
                                     prop::Make("TextColor", T::Color, &TextField::SetTextColor, &TextField::TextColor),
                                     prop::Make("BackgroundColor", T::Color, &TextField::SetBackgroundColor,
                                                &TextField::BackgroundColor),
                                     prop::Make("HasBorder", T::Boolean, &TextField::SetHasBorder, &TextField::HasBorder),
                                     prop::Make("TextAlignment", T::IntegerCode, &TextField::SetTextAlignment,
                                                &TextField::TextAlignment),
                                     prop::Make("MaximumCharactersAllowed", T::Integer,
                                                &TextField::SetMaximumCharactersAllowed,
                                                &TextField::MaximumCharactersAllowed),
                                     prop::Stored("Format", T::String),
                                     prop::Stored("ValidationMask", T::String),
                                     prop::Stored("AllowFocusRing", T::Boolean),
                                     prop::Stored("AllowTabs", T::Boolean),
                                     prop::Stored("AllowSpellChecking", T::Boolean),
                                 });
    return t;
}

std::string TextField::Text() const { return EditOf(this)->text().toStdString(); }
void TextField::SetText(const std::string& t) { EditOf(this)->setText(Q(t)); }
std::string TextField::Hint() const { return EditOf(this)->placeholderText().toStdString(); }
void TextField::SetHint(const std::string& h) { EditOf(this)->setPlaceholderText(Q(h)); }
bool TextField::ReadOnly() const { return EditOf(this)->isReadOnly(); }
void TextField::SetReadOnly(bool r) { EditOf(this)->setReadOnly(r); }
// The echo mode is the state. It changes what is drawn, while Text still returns the real
// characters.
bool TextField::Password() const { return EditOf(this)->echoMode() == QLineEdit::Password; }
void TextField::SetPassword(bool p) { EditOf(this)->setEchoMode(p ? QLineEdit::Password : QLineEdit::Normal); }

void TextField::SetTextColor(Color c) { textColor_ = c; ApplyLook(); }
void TextField::SetBackgroundColor(Color c) { backgroundColor_ = c; ApplyLook(); }
void TextField::SetHasBorder(bool b) { hasBorder_ = b; ApplyLook(); }
void TextField::SetBezelStyle(int64_t style) { bezelStyle_ = style; ApplyLook(); }

void TextField::SetTextAlignment(int64_t a) {
    alignment_ = a;
    // Codes other than 2 and 3 align left, yet alignment_ keeps the code as it was set. The
    // vertical flag is added because setAlignment replaces both directions at once.
    Qt::Alignment h = a == 2 ? Qt::AlignHCenter : a == 3 ? Qt::AlignRight : Qt::AlignLeft;
    EditOf(this)->setAlignment(h | Qt::AlignVCenter);
}

int64_t TextField::MaximumCharactersAllowed() const {
    int n = EditOf(this)->maxLength();
    return n == 32767 ? 0 : n; // QLineEdit's own "no limit"
}
// Zero, negative and too large limits become 32767, which the getter reports as 0: 40 reads back
// as 40, 40000 as 0. QLineEdit cuts text that is longer than a new limit.
void TextField::SetMaximumCharactersAllowed(int64_t n) { EditOf(this)->setMaxLength(n > 0 && n < 32767 ? int(n) : 32767); }

// The colours and the frame: a rounded bezel draws a rounded frame.
void TextField::ApplyLook() {
    // HexArgb keeps the alpha in the style sheet. ToQColor inverts it, so a Color alpha of 0 is
    // written as ff, opaque.
    QColor text = ToQColor(textColor_), back = ToQColor(backgroundColor_);
    // The missing border is tested first, so the bezel style has no effect until the border is
    // back.
    QString border = !hasBorder_ ? QStringLiteral("border: none;")
                     : bezelStyle_ == 1 ? QStringLiteral("border: 1px solid #9a9a9a; border-radius: 11px; padding: 0 8px;")
                                        : QStringLiteral("border: 1px solid #9a9a9a; padding: 0 3px;");
    EditOf(this)->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; %3 }")
                                    .arg(text.name(QColor::HexArgb), back.name(QColor::HexArgb), border));
}

intptr_t TextField::Handle() { return reinterpret_cast<intptr_t>(native::NSTextFieldFor(*this)); }

} // namespace tk
