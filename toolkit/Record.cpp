/*
 * Writes and reads property records, whose entries carry a name, a space and a value but no type
 * tag. Record appends entries to one string. ApplyRecord looks each name up in the object's table,
 * and the type found there tells DecodeValue how many bytes to take. The writer's method must
 * therefore match the declared type, or the following entries are read out of step.
 */
#include "Record.h"

#include <cstring>

namespace tk {

namespace {
void PutLE(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
uint64_t GetLE(std::string_view d, size_t pos, int bytes) {
    uint64_t v = 0;
    // Without the cast to uint8_t, a byte such as 0xFF could be sign-extended where char is signed
    // and would set all the higher bits.
    for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t(d[pos + size_t(i)])) << (8 * i);
    return v;
}
} // namespace

// The name must contain no space, since ApplyRecord ends it at the first one.
Record& Record::Name(std::string_view name) {
    bytes_.append(name);
    bytes_.push_back(' ');
    return *this;
}
Record& Record::Int(std::string_view name, int64_t v) { Name(name); PutLE(bytes_, uint64_t(v), 8); return *this; }
Record& Record::Byte(std::string_view name, uint8_t v) { Name(name); bytes_.push_back(char(v)); return *this; }
Record& Record::Bool(std::string_view name, bool v) { Name(name); bytes_.push_back(v ? 1 : 0); return *this; }
Record& Record::Str(std::string_view name, std::string_view v) {
    Name(name);
    // The length goes first, so the text may hold spaces or zero bytes: "Hi" is stored as 02 00 00
    // 00 48 69. Four bytes limit it to less than 4 GiB.
    PutLE(bytes_, v.size(), 4);
    bytes_.append(v);
    return *this;
}
Record& Record::Colour(std::string_view name, uint8_t r, uint8_t g, uint8_t b, uint8_t t) {
    Name(name);
    bytes_.push_back(char(r));
    bytes_.push_back(char(g));
    bytes_.push_back(char(b));
    bytes_.push_back(char(t));
    return *this;
}
Record& Record::Single(std::string_view name, float v) {
    uint32_t bits;
    // Copies the bit pattern, not the number: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    std::memcpy(&bits, &v, 4);
    Name(name);
    PutLE(bytes_, bits, 4);
    return *this;
}
Record& Record::Double(std::string_view name, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Name(name);
    PutLE(bytes_, bits, 8);
    return *this;
}

Value DecodeValue(std::string_view d, size_t& pos, ValueType type) {
    auto need = [&](size_t n) {
        // Subtracting keeps a huge n from overflowing a sum, but relies on pos being no greater
        // than d.size() on entry.
        if (n > d.size() - pos) throw UnsupportedFormatException("record value cut short");
    };
    switch (type) {
    case ValueType::Integer:
    case ValueType::IntegerCode: {
        need(8);
        int64_t v = int64_t(GetLE(d, pos, 8));
        pos += 8;
        return v;
    }
    case ValueType::ByteCode: need(1); return uint8_t(d[pos++]);
    case ValueType::Boolean: {
        need(1);
        uint8_t b = uint8_t(d[pos++]);
        if (b > 1) throw UnsupportedFormatException("record boolean is neither 0 nor 1");
        return b == 1;
    }
    case ValueType::String: {
        need(4);
        size_t n = size_t(GetLE(d, pos, 4));
        pos += 4;
        // A second check, now for the length just read: a length of 10 with 3 bytes left throws
        // before anything is copied.
        need(n);
        std::string s(d.substr(pos, n));
        pos += n;
        return s;
    }
    case ValueType::Color: {
        need(4);
        Color c{uint8_t(d[pos]), uint8_t(d[pos + 1]), uint8_t(d[pos + 2]), uint8_t(d[pos + 3])};
        pos += 4;
        return c;
    }
    case ValueType::Single: {
        need(4);
        uint32_t bits = uint32_t(GetLE(d, pos, 4));
        pos += 4;
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    case ValueType::Double: {
        need(8);
        uint64_t bits = GetLE(d, pos, 8);
        pos += 8;
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    }
    throw UnsupportedFormatException("unknown value type");
}

// Entries are set as they are read, so when a later one throws, the earlier ones stay applied.
void ApplyRecord(Object& object, std::string_view record) {
    const PropertyTable& table = object.Properties();
    size_t pos = 0;
    while (pos < record.size()) {
        size_t space = record.find(' ', pos);
        if (space == std::string_view::npos) throw UnsupportedFormatException("record entry without a value");
        std::string_view name = record.substr(pos, space - pos);
        if (name.empty()) throw UnsupportedFormatException("record entry without a name");
        const Property* p = table.Find(name);
        if (!p)
            throw UnsupportedFormatException("class " + object.ClassName() + " has no property " + std::string(name));
        // The next search for a space starts where DecodeValue stops, so a byte 0x20 inside a
        // value is never taken for the end of a name.
        pos = space + 1;
        Value v = DecodeValue(record, pos, p->type);
        p->set(object, v);
    }
}

} // namespace tk
