// NSTextField: the native side of a toolkit text field.
#include "Bridge.h"
#include "Internal.h"

#include "../toolkit/TextField.h"

#include <map>

namespace native {

namespace {
struct TextFieldObject : objc_object {
    TextFieldObject(const ClassInfo* c, tk::TextField* f) : objc_object(c), field(f) {}
    // Borrowed: deleting this object leaves the toolkit field alone.
    tk::TextField* field;
};

std::map<tk::TextField*, TextFieldObject*>& Fields() {
    // Never destroyed, so fields torn down during process exit can still look themselves up.
    static auto& m = *new std::map<tk::TextField*, TextFieldObject*>;
    return m;
}
} // namespace

// Repeated calls for one field return the same object, which the map keeps until ForgetTextField
// deletes it.
void* NSTextFieldFor(tk::TextField& f) {
    auto& m = Fields();
    if (auto it = m.find(&f); it != m.end()) return it->second;
    auto* o = new TextFieldObject(InfoOf("NSTextField"), &f);
    o->immortal = true;
    m[&f] = o;
    return o;
}

// Needed before the field's address is reused, or a new field there would get the old object; an
// unknown field is ignored.
void ForgetTextField(tk::TextField& f) {
    auto it = Fields().find(&f);
    if (it == Fields().end()) return;
    delete it->second;
    Fields().erase(it);
}

// 0 square, 1 rounded: the field's frame follows.
Result NSTextField_setBezelStyle(id self, const std::vector<Arg>& a) {
    static_cast<TextFieldObject*>(self)->field->SetBezelStyle(IntegerArg(a, 0));
    return None();
}

} // namespace native
