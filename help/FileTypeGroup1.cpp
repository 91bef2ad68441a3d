/*
 * Holds the HTML file type and a list containing it. A registered initialiser empties both when
 * the runtime runs its initialisers; _Initialize fills them later, during early start-up, and
 * until then Html returns null.
 */
#include "FileTypeGroup1.h"

namespace FileTypeGroup1 {

tk::Ref<tk::FileType> pHtml;
std::vector<tk::Ref<tk::FileType>> pAllFileTypes;

namespace {
void ModuleInit() {
    pHtml = nullptr;
    pAllFileTypes.clear();
}
const bool registered = (tk::Runtime::RegisterInitialiser(&ModuleInit), true);
} // namespace

void _Initialize() {
    pHtml = std::make_shared<tk::FileType>();
    auto& t = *tk::NotNil(pHtml, "file type");
    t.Name = "text/html";
    t.Extensions = ".html;.htm";
    t.MacType = "TEXT";
    t.MacCreator = "";
    t.MIMEType = "text/html";
    t.IsImported = false;
    t.ConformsTo = "public.text";
    t.UTI = "public.html";
    // A second call would add a second entry, since only ModuleInit clears the list.
    pAllFileTypes.push_back(pHtml);
    (void)t.ToText(); // the first conversion registers the type
}

tk::Ref<tk::FileType> Html() { return pHtml; }

} // namespace FileTypeGroup1
