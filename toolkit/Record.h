// Initial-property records: a counted byte string of entries "Name" 0x20 value, where the
// value's width comes from the declared type of the property it names.
#pragma once

#include "Core.h"

namespace tk {

// Builds a record from readable entries, so the program's constants can be
// checked against the tables they come from.
class Record {
public:
    Record& Int(std::string_view name, int64_t v);
    Record& Code(std::string_view name, int64_t v) { return Int(name, v); }
    Record& Byte(std::string_view name, uint8_t v);
    Record& Bool(std::string_view name, bool v);
    Record& Str(std::string_view name, std::string_view v);
    Record& Colour(std::string_view name, uint8_t r, uint8_t g, uint8_t b, uint8_t transparency = 0);
    Record& Grey(std::string_view name, uint8_t level) { return Colour(name, level, level, level); }
    Record& Single(std::string_view name, float v);
    Record& Double(std::string_view name, double v);

    const std::string& Bytes() const { return bytes_; }

private:
    Record& Name(std::string_view name);
    std::string bytes_;
};

// Decodes one value of the given type from data[pos...]; advances pos.
// Raises UnsupportedFormatException when the value is cut short.
Value DecodeValue(std::string_view data, size_t& pos, ValueType type);

// Applies a record to an object through its property table, entry by entry, in
// order; later entries win. A name the object lacks or a value cut short raises
// UnsupportedFormatException; nothing past the end is ever read.
void ApplyRecord(Object& object, std::string_view record);

} // namespace tk
