// A one-line editable text.
#pragma once

#include "TextControl.h"

namespace tk {

class TextField : public TextControl {
public:
    TextField();
    ~TextField() override;
    std::string ClassName() const override { return "TextField"; }
    const PropertyTable& Properties() const override;
    void RaiseOpen() override { Open.Raise(*this); }

    Event<void(TextField&)> Open;

    std::string Text() const;
    void SetText(const std::string& t);
    std::string Hint() const;  // shown while the field is empty
    void SetHint(const std::string& h);
    bool ReadOnly() const;
    void SetReadOnly(bool r);
    Color TextColor() const { return textColor_; }
    void SetTextColor(Color c);
    Color BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color c);
    bool HasBorder() const { return hasBorder_; }
    void SetHasBorder(bool b);
    // 0 square, 1 rounded (set through the native text field's bezel style).
    int64_t BezelStyle() const { return bezelStyle_; }
    void SetBezelStyle(int64_t style);

    // Pointer-sized native handle: the field's NSTextField.
    intptr_t Handle();

private:
    bool Password() const;
    void SetPassword(bool p);
    int64_t TextAlignment() const { return alignment_; } // 0 default (left), 1 left, 2 centre, 3 right
    void SetTextAlignment(int64_t a);
    int64_t MaximumCharactersAllowed() const;
    void SetMaximumCharactersAllowed(int64_t n); // 0: no limit
    void ApplyLook();

    Color textColor_{}, backgroundColor_{255, 255, 255, 0};
    bool hasBorder_ = true;
    int64_t bezelStyle_ = 0, alignment_ = 0;
};

} // namespace tk
