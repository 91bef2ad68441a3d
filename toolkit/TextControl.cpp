/*
 * Keeps a Qt widget's font in step with the stored font settings. Each setter of the class stores
 * its value and calls ApplyFont, which builds the whole font anew from the fields, so properties
 * can be set in any order.
 */
#include "TextControl.h"

#include "ControlSupport.h"

#include <QFontDatabase>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tk {

using namespace support;

const PropertyTable& TextControl::Properties() const {
    using T = ValueType;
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

void TextControl::ApplyFont() {
    QWidget* w = Widget();
    // Without a widget the settings simply stay in the fields, and a later ApplyFont call uses
    // them.
    if (!w) return;
    // The system font supplies the family when the name is empty or System, and the size when
    // fontSize_ is 0 or less. Sizes are rounded: 12.6 becomes 13 pixels, and 0.3 is raised to 1.
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!fontName_.empty() && !TextEquals(fontName_, "System")) f.setFamily(Q(fontName_));
    // Sizes are in the original platform's points, which are layout pixels here.
    if (fontSize_ > 0) f.setPixelSize(std::max(1, int(std::lround(fontSize_))));
    f.setBold(bold_);
    f.setItalic(italic_);
    f.setUnderline(underline_);
    w->setFont(f);
}

} // namespace tk
