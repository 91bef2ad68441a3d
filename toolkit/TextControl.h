// A control whose texts have a font: the base of list box, label and pop-up menu.
#pragma once

#include "Core.h"
#include "Window.h"

namespace tk {

// A control whose texts have a font. Shared by list box, label and pop-up menu.
class TextControl : public RectControl {
public:
    std::string ClassName() const override { return "TextControl"; }
    const PropertyTable& Properties() const override;

    std::string FontName() const { return fontName_; }
    void SetFontName(const std::string& n) { fontName_ = n; ApplyFont(); }
    double FontSize() const { return fontSize_; } // 0: the default size
    void SetFontSize(double s) { fontSize_ = s; ApplyFont(); }
    bool Bold() const { return bold_; }
    void SetBold(bool b) { bold_ = b; ApplyFont(); }
    bool Italic() const { return italic_; }
    void SetItalic(bool b) { italic_ = b; ApplyFont(); }
    bool Underline() const { return underline_; }
    void SetUnderline(bool b) { underline_ = b; ApplyFont(); }

protected:
    void ApplyFont();

private:
    std::string fontName_ = "System";
    double fontSize_ = 0;
    bool bold_ = false, italic_ = false, underline_ = false;
};

} // namespace tk
