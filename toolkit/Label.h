// A static text.
#pragma once

#include "TextControl.h"

namespace tk {

// Keeps colour and alignment as they were given, because the QLabel holds them only in converted
// form: alignment codes 0 and 1 both become left there and could not be told apart when read back.
class Label : public TextControl {
public:
    Label();
    std::string ClassName() const override { return "Label"; }
    const PropertyTable& Properties() const override;

    std::string Text() const;
    void SetText(const std::string& t);
    Color TextColor() const { return textColor_; }
    void SetTextColor(Color c);
    int64_t TextAlignment() const { return alignment_; } // 0 default (left), 1 left, 2 centre, 3 right
    void SetTextAlignment(int64_t a);

private:
    bool Multiline() const;
    void SetMultiline(bool m);
    bool Selectable() const;
    void SetSelectable(bool s);

    Color textColor_{};
    int64_t alignment_ = 0;
};

} // namespace tk
