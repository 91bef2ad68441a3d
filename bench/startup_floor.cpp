// The floor for Lumichord's start-up: a bare Qt 6 window of its layout, texts
// and pictures, written the plainest way Qt offers, that lists the same folders,
// reads the same sounds' headers with libsndfile and shows the same first picture.
// bench_startup starts it beside the real bundle; it reads the same
// environment (TOOLKIT_SYSTEM_FOLDER, the XDG folders, the desktop-picture store).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QToolBar>

#include <sndfile.h>

namespace {

const QStringList kPictureTypes{QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("heic")};
const QStringList kSoundTypes{QStringLiteral("aif"), QStringLiteral("aiff"), QStringLiteral("caf")};

QString SystemFolder() {
    const QString env = qEnvironmentVariable("TOOLKIT_SYSTEM_FOLDER");
    return env.isEmpty() ? QStringLiteral("/System") : env;
}

// The names of a folder's entries whose extension is one of `types`, by name.
QStringList Listed(const QString& folder, const QStringList& types) {
    // entryList has sorted the entries already, and the filter keeps that order. suffix() is what
    // follows the last dot, so Sky.JPG passes as jpg. A missing folder gives an empty list.
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name))
        if (types.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive)) names << name;
    return names;
}

// Takes the path stored under Screens/0 without checking that the file exists; failing that, the
// first system picture by name, and an empty text when there is none.
QString DesktopPicture(const QString& systemPictures) {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    const QString stored = QSettings(config + QStringLiteral("/toolkit/desktop-pictures.ini"), QSettings::IniFormat)
                               .value(QStringLiteral("Screens/0"))
                               .toString();
    if (!stored.isEmpty()) return stored;
    const QStringList names = Listed(systemPictures, kPictureTypes);
    return names.isEmpty() ? QString() : systemPictures + QLatin1Char('/') + names.first();
}

QPixmap Preview(const QString& path, QSize size) {
    QImageReader reader(path);
    // Asking for the size before reading lets a format that can, such as JPEG, decode straight to
    // a smaller size. The picture is stretched to the size given, whatever its proportions; a path
    // that cannot be read gives an empty pixmap.
    reader.setScaledSize(size);
    return QPixmap::fromImage(reader.read());
}

// Makes `parent` the owner, so no widget is deleted by hand, and returns `w` in its own type for a
// further call such as setPixmap. Widgets placed before window.show() appear with the window; one
// added later would need its own show().
template <class W>
W* Place(QWidget* parent, W* w, int left, int top, int width, int height) {
    w->setParent(parent);
    w->setGeometry(left, top, width, height);
    return w;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Lumichord"));

    QMenu* file = window.menuBar()->addMenu(QStringLiteral("ファイル"));
    file->addAction(QStringLiteral("終了"), QKeySequence(QStringLiteral("Ctrl+Q")), &app, &QApplication::quit);
    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("編集"));
    // These entries carry a text and no handler, so choosing one does nothing.
    for (const char* text : {"取り消す", "カット", "コピー", "貼り付け", "削除", "すべてを選択"})
        edit->addAction(QString::fromUtf8(text));
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("ヘルプ"));
    help->addAction(QStringLiteral("Lumichord ヘルプ(Guidreader)"));
    help->addAction(QStringLiteral("Lumichord について"));

    const QString resources = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/");
    // The default applies only while FLOOR_RESOURCES is unset. The value has to end in a slash,
    // since picture names are joined to it directly: Folder becomes .../Resources/Folder.png.
    const QString bundleResources = qEnvironmentVariable("FLOOR_RESOURCES", resources);
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Toolbar11"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const struct {
        const char *text, *icon;
    } buttons[] = {{"ピクチャーフォルダを編集", "Folder"},
                   {"リセット", "Reread"},
                   {"デスクトップ画像に設定", "Monitor"},
                   {"ランダム表示", "ScreenSaver"},
                   {"リソースファイルを抽出", "CopyFile"}};
    for (const auto& b : buttons)
        toolbar->addAction(QIcon(bundleResources + QString::fromLatin1(b.icon) + QStringLiteral(".png")),
                           QString::fromUtf8(b.text));

    auto* content = new QWidget;
    content->setFixedSize(1000, 500);
    // Without this a child widget leaves its background to the parent, and the grey set next would
    // not be painted.
    content->setAutoFillBackground(true);
    content->setPalette(QPalette(QColor(230, 230, 230)));
    window.setCentralWidget(content);
    // The window's backdrop and the pictures its layout shows at once.
    auto picture = [&](const char* name) { return QPixmap(bundleResources + QString::fromLatin1(name) + QStringLiteral(".png")); };
    // Siblings stack in the order they are made, so the backdrop comes first and the rest lie on
    // top of it.
    Place(content, new QLabel, 0, 0, 1000, 500)->setPixmap(picture("WindowBack").scaled(1000, 500));
    Place(content, new QLabel, 815, 3, 22, 36)->setPixmap(picture("Speaker0"));
    Place(content, new QLabel, 830, 3, 36, 36)->setPixmap(picture("Speaker"));

    const struct {
        const char* text;
        int left, top, width, height;
    } labels[] = {{"ディスクトップ画像(Jpg/Png/heic)", 10, 10, 216, 29}, {"デスクトップ", 428, 9, 100, 25},
                  {"システムサウンド", 875, 10, 110, 25},           {"システムアイコン", 844, 447, 110, 25},
                  {"BigSurカーソル", 516, 446, 110, 25},           {"Tarvelカーソル", 306, 446, 124, 25},
                  {"カーソルが変化します", 122, 466, 130, 25}};
    for (const auto& l : labels) Place(content, new QLabel(QString::fromUtf8(l.text)), l.left, l.top, l.width, l.height);

    const QString system = SystemFolder();
    // Lumichord asks for "library"; a child by name matches whatever its case.
    const QString library = QFileInfo::exists(system + QStringLiteral("/library")) ? QStringLiteral("/library") : QStringLiteral("/Library");
    const QString systemPictures = system + library + QStringLiteral("/Desktop Pictures");
    const QString userPictures =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Desktop pictures");
    QDir().mkpath(userPictures);
    auto* pictures = Place(content, new QListWidget, 5, 44, 150, 400);
    // The system's pictures come first, then the user's, each part sorted by itself; the list as a
    // whole is not.
    pictures->addItems(Listed(systemPictures, kPictureTypes) + Listed(userPictures, kPictureTypes));

    auto* sounds = Place(content, new QListWidget, 844, 44, 150, 400);
    QStringList soundFolders{system + QStringLiteral("/Library/Sounds")};
    for (const char* sub : {"accessibility", "dock", "facetime", "finder", "ink", "siri", "system", "telephony"})
        soundFolders << system + QStringLiteral("/Library/Components/CoreAudio.component/Contents/SharedSupport/SystemSounds/") +
                            QString::fromLatin1(sub);
    QStringList soundNames;
    for (const QString& folder : soundFolders) {
        for (const QString& name : Listed(folder, kSoundTypes)) {
            // libsndfile wants the format field zero when it opens a file for reading. sf_open
            // parses the header, and the file is closed without reading its samples; one that
            // cannot be opened gives null and is still listed.
            SF_INFO info{};
            if (SNDFILE* f = sf_open(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), SFM_READ, &info))
                sf_close(f);
            soundNames << name;
        }
    }
    sounds->addItems(soundNames);

    const QString shown = DesktopPicture(systemPictures);
    const QString shownName = QFileInfo(shown).fileName();
    // Compares names without their folders, so if both folders hold the name, the system's row,
    // which comes first, is selected. Without a match no row is set.
    for (int row = 0; row < pictures->count(); ++row)
        if (pictures->item(row)->text().compare(shownName, Qt::CaseInsensitive) == 0) {
            pictures->setCurrentRow(row);
            break;
        }
    auto* preview = Place(content, new QLabel, 155, 43, 690, 400);
    preview->setPixmap(Preview(shown, QSize(690, 400)));
    // Made after the preview, so the arrows lie on top of it: it spans 155 to 845 across, and they
    // sit at its two edges, 155 to 205 and 794 to 844.
    Place(content, new QLabel, 155, 220, 50, 50)->setPixmap(picture("arrowL"));
    Place(content, new QLabel, 794, 220, 50, 50)->setPixmap(picture("arrowR"));

    for (const auto& p : {std::pair{788, 471}, std::pair{477, 465}, std::pair{260, 464}})
        Place(content, new QComboBox, p.first, p.second, 27, 18);

    // Comes last so that the window first appears with its contents in place; the painting is left
    // to the event loop.
    window.show();
    return app.exec();
}
