// Small helpers the controls' sources share; not part of the toolkit's interface.
#pragma once

#include "DragItem.h"
#include "FolderItem.h"

#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

namespace tk::support {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// Rows of an InitialValue text: one per line, "\r", "\n" or "\r\n" ending each.
inline std::vector<std::string> InitialRows(const std::string& text) {
    std::vector<std::string> rows;
    if (text.empty()) return rows;
    std::string row;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            rows.push_back(row);
            row.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            row += c;
        }
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

// Draws an image at x, y at its size in points, whatever its pixel ratio.
inline void DrawAtPointSize(QPainter& painter, const QImage& image, QPointF at) {
    if (image.isNull()) return;
    painter.drawImage(QRectF(at, image.deviceIndependentSize()), image);
}

// The local files a drag carries, in its order, as the file system's bytes
// (a name need not be UTF-8).
inline std::vector<std::string> LocalFiles(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (mime && mime->hasUrls())
        for (const QUrl& u : mime->urls())
            if (u.isLocalFile())
                paths.push_back(QByteArray::fromPercentEncoding(u.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    return paths;
}

// What a drop of these files brings: all of them, the first as its current item.
inline Ref<DragItem> DragItemOf(const std::vector<std::string>& paths) {
    auto item = std::make_shared<DragItem>();
    for (const std::string& p : paths) item->FolderItems.push_back(std::make_shared<FolderItem>(p));
    if (!item->FolderItems.empty()) item->FolderItem = item->FolderItems.front();
    return item;
}

} // namespace tk::support
