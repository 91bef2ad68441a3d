// NSApplication: the shared application and its standard About panel.
#include "Internal.h"

#include "../toolkit/Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace native {

namespace {
struct ApplicationObject : objc_object {
    using objc_object::objc_object;
    QPointer<QMessageBox> about;
};
} // namespace

Result NSApplication_sharedApplication(id, const std::vector<Arg>&) {
    return Obj(Shared<ApplicationObject>("NSApplication"));
}

// The About panel shows the application's name, version and icon; asking again
// brings the open panel to the front.
Result NSApplication_orderFrontStandardAboutPanel(id self, const std::vector<Arg>&) {
    auto* app = static_cast<ApplicationObject*>(self);
    if (!app->about) {
        tk::EnsureApplicationObject();
        QString name = QCoreApplication::applicationName();
        QString version;
        if (auto a = tk::Application::Current()) version = QString::fromStdString(a->VersionText());
        auto* box = new QMessageBox();
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(name);
        box->setObjectName(QStringLiteral("AboutPanel"));
        box->setText(QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped()));
        box->setInformativeText(QStringLiteral("Version %1").arg(version));
        QIcon icon = QApplication::windowIcon();
        if (!icon.isNull()) box->setIconPixmap(icon.pixmap(64, 64));
        box->setStandardButtons(QMessageBox::Ok);
        box->setModal(false);
        app->about = box;
    }
    app->about->show();
    app->about->raise();
    app->about->activateWindow();
    return None();
}

// There is no shared colour panel on Linux.
Result NSColorPanel_sharedColorPanelExists(id, const std::vector<Arg>&) { return Flag(false); }
Result NSColorPanel_sharedColorPanel(id, const std::vector<Arg>&) { return None(); }
Result NSColorPanel_close(id, const std::vector<Arg>&) { return None(); }

} // namespace native
