// The toolkit's object model: reference-counted objects that know their class
// name, per-class property tables, the error classes and typed events.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tk {

template <class T> using Ref = std::shared_ptr<T>;

// ---------------------------------------------------------------- errors

// Common base of every error the toolkit raises. Each kind names itself so the
// unhandled-exception handler can say what went wrong.
class RuntimeException : public std::exception {
public:
    explicit RuntimeException(std::string message, int64_t errorNumber = 0)
        : message_(std::move(message)), errorNumber_(errorNumber) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    int64_t ErrorNumber() const { return errorNumber_; }
    virtual const char* TypeName() const { return "RuntimeException"; }

private:
    std::string message_;
    int64_t errorNumber_;
};

#define TK_EXCEPTION(Name)                                                   \
    class Name : public RuntimeException {                                   \
    public:                                                                  \
        using RuntimeException::RuntimeException;                            \
        const char* TypeName() const override { return #Name; }              \
    }

TK_EXCEPTION(NilObjectException);
TK_EXCEPTION(IllegalCastException);
TK_EXCEPTION(OutOfBoundsException);
TK_EXCEPTION(IOException);              // carries errno and the system's message
TK_EXCEPTION(FunctionNotFoundException);
TK_EXCEPTION(UnsupportedOperationException);
TK_EXCEPTION(UnsupportedFormatException); // malformed initial-property record
TK_EXCEPTION(InvalidArgumentException);
#undef TK_EXCEPTION

// Raises NilObjectException when the reference is empty; returns it otherwise.
template <class P> const P& NotNil(const P& p, const char* what = "object") {
    if (!p) throw NilObjectException(std::string("nil ") + what);
    return p;
}

// ---------------------------------------------------------------- values

struct Color {
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t alpha = 0; // transparency: 0 is fully opaque
    bool operator==(const Color&) const = default;
};

enum class ValueType { Integer, IntegerCode, ByteCode, Boolean, String, Color, Single, Double };

using Value = std::variant<int64_t, bool, std::string, Color, float, double, uint8_t>;

// Width in bytes of a value of this type inside a record (strings: their count).
size_t FixedWidth(ValueType t);

// ---------------------------------------------------------------- objects

class Object;

struct Property {
    std::string_view name;
    ValueType type;
    std::function<void(Object&, const Value&)> set;
    std::function<Value(const Object&)> get;
};

// One table per class, listing the class's own properties; lookups walk up to
// the base table. This is the only place property names are interpreted.
class PropertyTable {
public:
    PropertyTable(const PropertyTable* base, std::vector<Property> own);
    const Property* Find(std::string_view name) const;
    const PropertyTable* Base() const { return base_; }
    const std::vector<Property>& Own() const { return own_; }

private:
    const PropertyTable* base_;
    std::vector<Property> own_;
};

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    virtual std::string ClassName() const { return "Object"; }
    virtual const PropertyTable& Properties() const;

    void SetProperty(std::string_view name, const Value& v);
    Value GetProperty(std::string_view name) const;

    // Values of properties that the toolkit accepts but gives no behaviour here
    // (data binding, tab panels, auto-deactivation and the like).
    std::map<std::string, Value, std::less<>> storedValues;
};

// Property-table entries. The C++ API of a class stays ordinary getters and
// setters; these adapt it to names and record types.
namespace prop {
template <class T> T As(const Value& v);
template <> inline int64_t As(const Value& v) { return std::get<int64_t>(v); }
template <> inline bool As(const Value& v) { return std::get<bool>(v); }
template <> inline std::string As(const Value& v) { return std::get<std::string>(v); }
template <> inline Color As(const Value& v) { return std::get<Color>(v); }
template <> inline double As(const Value& v) {
    if (auto f = std::get_if<float>(&v)) return *f;
    return std::get<double>(v);
}
template <> inline uint8_t As(const Value& v) { return std::get<uint8_t>(v); }

template <class C, class S, class G>
Property Make(std::string_view name, ValueType type, void (C::*set)(S), G (C::*get)() const) {
    using T = std::decay_t<G>;
    return Property{name, type,
                    [set](Object& o, const Value& v) { (static_cast<C&>(o).*set)(As<T>(v)); },
                    [get, type](const Object& o) -> Value {
                        T t = (static_cast<const C&>(o).*get)();
                        if constexpr (std::is_same_v<T, double>) {
                            if (type == ValueType::Single) return Value(float(t));
                        }
                        return Value(t);
                    }};
}
// A property kept in Object::storedValues.
Property Stored(std::string_view name, ValueType type);
} // namespace prop

// Checked cast: raises IllegalCastException for an object of another class.
template <class T, class U> Ref<T> Cast(const Ref<U>& p) {
    if (!p) return nullptr;
    auto r = std::dynamic_pointer_cast<T>(p);
    if (!r) throw IllegalCastException("object of class " + p->ClassName() + " is not of the requested class");
    return r;
}

// ---------------------------------------------------------------- events

// Reports an error that escaped a handler and lets the program go on.
void ReportUnhandledException(std::exception_ptr e);

// Runs f at an event boundary: whatever escapes it goes to the unhandled-exception
// handler, and native objects made meanwhile are released afterwards.
void RunAtEventBoundary(const std::function<void()>& f);

// A typed event of a control. One handler at most, bound to a window method;
// the control that raises it comes first among the arguments.
template <class Sig> class Event;
template <class R, class... A> class Event<R(A...)> {
public:
    template <class W, class M> void Bind(W* target, M method) {
        handler_ = [target, method](A... a) -> R { return (target->*method)(a...); };
    }
    void Bind(std::function<R(A...)> f) { handler_ = std::move(f); }
    bool IsBound() const { return bool(handler_); }
    // Raises the event; a failing handler counts as having returned R{}.
    R Raise(A... a) const {
        if (!handler_) return R();
        if constexpr (std::is_void_v<R>) {
            RunAtEventBoundary([&] { handler_(a...); });
        } else {
            R result{};
            RunAtEventBoundary([&] { result = handler_(a...); });
            return result;
        }
    }

private:
    std::function<R(A...)> handler_;
};

// The one way the programs bind: AddHandler(control->DoubleClick, this, &MW::PictureListBox_DoubleClick).
template <class E, class W, class M> void AddHandler(E& event, W* target, M method) { event.Bind(target, method); }

// ---------------------------------------------------------------- text

// The toolkit's text comparison ignores letter case, like the platform the
// programs were written for.
bool TextEquals(std::string_view a, std::string_view b);
int TextCompare(std::string_view a, std::string_view b);
std::vector<std::string> Split(std::string_view text, std::string_view separator);
// Last `n` characters (not bytes) of a UTF-8 text.
std::string Right(std::string_view text, size_t n);

// ---------------------------------------------------------------- random, ticks

// Shared random function: 0 <= r < 1. Tests may replace it.
double Random();
void SetRandomFunction(std::function<double()> f);
// Ticks (1/60 s) since the system started, like the original platform's tick count.
int64_t Ticks();

} // namespace tk
