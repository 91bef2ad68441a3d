/*
 * Gives objects property access by name and supplies the toolkit's text, random and tick helpers.
 * Setting or getting a property asks the object's virtual table for the entry, walks up the base
 * tables until the name is found, then runs that entry's setter or getter; an unknown name throws.
 * Entries without behaviour of their own keep their values in the object's map. The random source
 * is shared by all callers and can be swapped.
 */
#include "Core.h"

#include <ctime>
#include <QRandomGenerator>
#include <QString>

namespace tk {

size_t FixedWidth(ValueType t) {
    switch (t) {
    case ValueType::Integer:
    case ValueType::IntegerCode:
    case ValueType::Double: return 8;
    case ValueType::ByteCode:
    case ValueType::Boolean: return 1;
    case ValueType::String:
    case ValueType::Color:
    case ValueType::Single: return 4;
    }
    return 0;
}

PropertyTable::PropertyTable(const PropertyTable* base, std::vector<Property> own)
    : base_(base), own_(std::move(own)) {}

// The class's own entries are searched before its base's, so a redeclared name hides the inherited
// one. The result points into the table and lives only as long as it does.
const Property* PropertyTable::Find(std::string_view name) const {
    for (const PropertyTable* t = this; t; t = t->base_)
        for (const Property& p : t->own_)
            if (p.name == name) return &p;
    return nullptr;
}

const PropertyTable& Object::Properties() const {
    static const PropertyTable table(nullptr, {});
    return table;
}

void Object::SetProperty(std::string_view name, const Value& v) {
    const Property* p = Properties().Find(name);
    if (!p) throw UnsupportedFormatException("class " + ClassName() + " has no property " + std::string(name));
    p->set(*this, v);
}

Value Object::GetProperty(std::string_view name) const {
    const Property* p = Properties().Find(name);
    if (!p) throw UnsupportedFormatException("class " + ClassName() + " has no property " + std::string(name));
    return p->get(*this);
}

namespace prop {
Property Stored(std::string_view name, ValueType type) {
    return Property{name, type,
                    [name](Object& o, const Value& v) { o.storedValues[std::string(name)] = v; },
                    [name, type](const Object& o) -> Value {
                        // The map's transparent comparator lets a string_view be looked up without
                        // building a string.
                        auto it = o.storedValues.find(name);
                        if (it != o.storedValues.end()) return it->second;
                        // A property never set reads as a zero value of its declared type; both
                        // integer types take the default branch.
                        switch (type) {
                        case ValueType::Boolean: return false;
                        case ValueType::String: return std::string();
                        case ValueType::Color: return Color{};
                        case ValueType::Single: return 0.0f;
                        case ValueType::Double: return 0.0;
                        case ValueType::ByteCode: return uint8_t(0);
                        default: return int64_t(0);
                        }
                    }};
}
} // namespace prop

static QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

bool TextEquals(std::string_view a, std::string_view b) { return TextCompare(a, b) == 0; }

int TextCompare(std::string_view a, std::string_view b) {
    // Plain ASCII, the common case (names, extensions), folds byte by byte as
    // Qt would, without making two QStrings.
    auto ascii = [](std::string_view s) {
        for (unsigned char c : s)
            if (c >= 0x80) return false;
        return true;
    };
    if (ascii(a) && ascii(b)) {
        auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : int(c); };
        // Only the sign of the result has meaning: "a" against "C" gives 97 - 99 = -2. When one
        // text is a prefix of the other, the shorter sorts first, so "Ab" against "abc" gives -1.
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (int d = fold(a[i]) - fold(b[i])) return d;
        return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
    }
    return QString::compare(Q(a), Q(b), Qt::CaseInsensitive);
}

// Empty pieces are kept: "a,,b" split at "," gives "a", "" and "b", and an empty text gives one
// empty piece.
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> out;
    if (separator.empty()) {
        out.emplace_back(text);
        return out;
    }
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            break;
        }
        out.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    return out;
}

std::string Right(std::string_view text, size_t n) {
    QString s = Q(text);
    return s.right(qsizetype(n)).toStdString();
}

static std::function<double()>& RandomFunction() {
    static std::function<double()> f = [] { return QRandomGenerator::global()->generateDouble(); };
    return f;
}
double Random() { return RandomFunction()(); }
void SetRandomFunction(std::function<double()> f) {
    // An empty function restores the default generator, so Random() always has something to call.
    RandomFunction() = f ? std::move(f) : [] { return QRandomGenerator::global()->generateDouble(); };
}

int64_t Ticks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Multiplying before dividing keeps the fraction: 2.5 s gives 120 + 30 = 150 ticks.
    return int64_t(ts.tv_sec) * 60 + int64_t(ts.tv_nsec) * 60 / 1000000000;
}

} // namespace tk
