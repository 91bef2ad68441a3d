// A test object whose table has a property of every value type, named as in
// the program's records, for the record tests and the fuzz target.
#pragma once

#include "toolkit/Core.h"

namespace record_probe {

class Probe : public tk::Object {
public:
    std::string ClassName() const override { return "Probe"; }
    const tk::PropertyTable& Properties() const override {
        using tk::ValueType;
        namespace prop = tk::prop;
        static const tk::PropertyTable table(&tk::Object::Properties(), {
            // Through setters, as the toolkit's own classes declare them.
            prop::Make("Width", ValueType::Integer, &Probe::SetWidth, &Probe::Width),
            prop::Make("FontSize", ValueType::Single, &Probe::SetFontSize, &Probe::FontSize),
            // Kept as decoded.
            prop::Stored("Index", ValueType::Integer),
            prop::Stored("HeadingIndex", ValueType::Integer),
            prop::Stored("RowSelectionType", ValueType::IntegerCode),
            prop::Stored("FontUnit", ValueType::ByteCode),
            prop::Stored("LockLeft", ValueType::Boolean),
            prop::Stored("Transparent", ValueType::Boolean),
            prop::Stored("FontName", ValueType::String),
            prop::Stored("Text", ValueType::String),
            prop::Stored("BackgroundColor", ValueType::Color),
            prop::Stored("BorderThickness", ValueType::Double),
        });
        return table;
    }

    int64_t Width() const { return width_; }
    void SetWidth(int64_t v) { width_ = v; }
    double FontSize() const { return fontSize_; }
    void SetFontSize(double v) { fontSize_ = v; }

private:
    int64_t width_ = 0;
    double fontSize_ = 0;
};

} // namespace record_probe
