// SPDX-License-Identifier: MIT
// A drag source for the end-to-end tests, standing in for a file manager: a small window
// that, when pressed, starts a drag of the files named on its command line as file://
// URLs (text/uri-list). Driven with xdotool, the drag goes through the X server's drag and
// drop protocol (XDND) to whatever window the mouse is released over.
//
// It prints "ready" once shown and, after each drag, "drag: copy" (the target took the
// drop) or "drag: refused" (it did not, or the mouse came up over no target).
//
// Usage: quillet_dragsource FILE...

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("Quillet drag source"));
        setFixedSize(160, 80);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(200, 230, 200));
        setPalette(pal);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        // The same actions a file manager offers; the target picks one.
        const Qt::DropAction done =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("drag: %s\n", done == Qt::CopyAction     ? "copy"
                                  : done == Qt::IgnoreAction ? "refused"
                                                             : "other");
        std::fflush(stdout);
    }

    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        QTimer::singleShot(0, this, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString &file : QApplication::arguments().mid(1))
        urls.append(QUrl::fromLocalFile(file));
    DragSource source(urls);
    source.move(40, 40);
    source.show();
    return QApplication::exec();
}
